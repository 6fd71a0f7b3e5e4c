#pragma once

// Every pause and time-out of a router job, in milliseconds. The defaults are
// the program's own, which the router needs; tests and tools that talk to a
// fake or a local simulator shrink them.
struct RouterTiming
{
    // Pauses.
    int afterConnectMs = 1500;       // between the connection and the login
    int afterUserNameMs = 500;       // between the user name and the password prompt
    int succeedShownMs = 800;        // "Succeed." stays on screen after an apply
    int afterFailedCommandMs = 2000; // after an apply command the router did not confirm

    // Time-outs of one wait each.
    int connectMs = 20000;      // the TCP connection
    int loginMs = 2000;         // each negotiation packet, login prompt and user name echo
    int afterPasswordMs = 5000; // each packet between the password and the CLI prompt
    int promptMs = 5000;        // the fresh prompt before a command
    int echoMs = 2000;          // each typed character's echo
    int replyMs = 3000;         // each packet of a command's reply
    int noReplyMs = 5000;       // each packet up to the prompt after a command without reply

    // The whole of one command, from its fresh prompt to the prompt after its
    // reply (and the whole login): a router that trickles its output, one
    // byte at a time, never lets a wait above run out.
    int commandMs = 60000;
};
