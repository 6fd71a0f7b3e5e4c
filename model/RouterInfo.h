#pragma once

#include <string>

// The router's identity texts, as its CLI prints them.
struct RouterInfo
{
    std::string ipAddress;
    std::string macAddress;
    std::string subnetAddress;
    std::string model;
    std::string firmwareVersion;
};
