/*
 * Drains the port for one event; a full buffer may leave bytes waiting, so only a shorter read
 * ends it.
 */
#include "monitor/MonitorPort.h"

namespace pallix::yrq {

std::string ReadPortEvent(CSerial& port)
{
    std::string all;
    char buf[255];
    for (;;) {
        const int got = port.Read(buf, sizeof buf);
        if (got > 0)
            all.append(buf, static_cast<std::size_t>(got));
        if (got < static_cast<int>(sizeof buf))
            break;
    }
    return all;
}

}  // namespace pallix::yrq
