/*
 * Builds the application object and returns its Run result as the exit status.
 */
#include "app/CPolicyApp.h"

int main(int argc, char** argv)
{
    CPolicyApp app(argc, argv);
    return app.Run();
}
