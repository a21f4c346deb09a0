// linkemu: a relay that emulates a capped, delayed, jittery, shared link in front of a local TCP
// service (see linkemulator.h). Prints "linkemu-ready PORT" once it listens, then takes commands
// on its standard input and ends when that closes.
//
//   linkemu --target PORT [--listen PORT] [--rtt MS] [--jitter MS] [--down KBPS] [--up KBPS]
//           [--queue-down BYTES] [--queue-up BYTES] [--stall-every MS --stall MS]
//           [--schedule MS:KBPS,MS:KBPS,...] [--seed N]
//
// --rtt splits the round trip evenly over both directions; --jitter applies to the downlink.

#include "linkemulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
bool parseSchedule(const char* text, LinkEmulator::Config* config)
{
    std::stringstream stream(text);
    std::string step;
    while (std::getline(stream, step, ',')) {
        const size_t colon = step.find(':');
        if (colon == std::string::npos)
            return false;
        config->downSchedule.emplace_back(std::atoi(step.substr(0, colon).c_str()),
                                          std::atoll(step.substr(colon + 1).c_str()));
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    LinkEmulator::Config config;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "linkemu: %s needs a value\n", option.c_str());
            return 2;
        }
        ++i;
        if (option == "--target") {
            config.targetPort = uint16_t(std::atoi(value));
        } else if (option == "--listen") {
            config.listenPort = uint16_t(std::atoi(value));
        } else if (option == "--rtt") {
            config.down.delayMs = std::atoi(value) / 2;
            config.up.delayMs = std::atoi(value) - config.down.delayMs;
        } else if (option == "--jitter") {
            config.down.jitterMs = std::atoi(value);
        } else if (option == "--down") {
            config.down.rateKbps = std::atoll(value);
        } else if (option == "--up") {
            config.up.rateKbps = std::atoll(value);
        } else if (option == "--queue-down") {
            config.down.queueBytes = std::atoll(value);
        } else if (option == "--queue-up") {
            config.up.queueBytes = std::atoll(value);
        } else if (option == "--stall-every") {
            config.stallEveryMs = std::atoi(value);
        } else if (option == "--stall") {
            config.stallMs = std::atoi(value);
        } else if (option == "--seed") {
            config.seed = uint32_t(std::atoi(value));
        } else if (option == "--schedule") {
            if (!parseSchedule(value, &config)) {
                std::fprintf(stderr, "linkemu: a schedule is MS:KBPS,MS:KBPS,...\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "linkemu: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (config.targetPort == 0) {
        std::fprintf(stderr, "linkemu: --target PORT is required\n");
        return 2;
    }
    LinkEmulator emulator(config);
    if (!emulator.listen())
        return 1;
    std::printf("linkemu-ready %u\n", unsigned(emulator.port()));
    std::fflush(stdout);
    emulator.run(STDIN_FILENO);
    return 0;
}
