#pragma once

#include <cstddef>
#include <string>

/// What 1000 exchanges a second over a pseudo-terminal cost at least on this machine: a bare C
/// loop in the calling thread that waits for a 1 ms timerfd, reads the reply and writes the next
/// 9-byte poll request, against the simulated board. It has no event loop, no window and no
/// logic, so the program's figures can be read against it.
struct ExchangeFloor {
    double Seconds = 0;
    double CpuSeconds = 0;
    std::size_t Exchanges = 0;
    bool Ok = false;
};

/// Runs that loop for ms on the board's device at devicePath, which nothing else has open.
ExchangeFloor MeasureExchangeFloor(const std::string &devicePath, int ms);
