#include "commandline.h"

#include <stdexcept>
#include <utility>

namespace standin {

namespace {

const std::pair<HostileMode, const char *> kHostileNames[] = {
    {HostileMode::None, "none"},
    {HostileMode::SilentAfterLogin, "silent-after-login"},
    {HostileMode::SilentAfterBatch, "silent-after-batch"},
    {HostileMode::Trickle, "trickle"},
    {HostileMode::TrickleAfterLogin, "trickle-after-login"},
};

// A whole decimal number from `min` to `max`, or an error that names the option.
long long numberArgument(const std::string &option, const std::string &text, long long min,
                         long long max)
{
    size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (text.empty() || used != text.size() || value < min || value > max)
        throw std::invalid_argument(option + " wants a number from " + std::to_string(min) +
                                    " to " + std::to_string(max) + ", got '" + text + "'");
    return value;
}

} // namespace

std::optional<HostileMode> hostileModeFromName(const std::string &name)
{
    for (const auto &[mode, text] : kHostileNames) {
        if (name == text)
            return mode;
    }
    return std::nullopt;
}

std::string hostileModeName(HostileMode mode)
{
    for (const auto &[candidate, text] : kHostileNames) {
        if (candidate == mode)
            return text;
    }
    return "none";
}

std::string usageText()
{
    return "usage: sqlstandin --data DIR [--host 127.0.0.1] [--port N]\n"
           "                  [--login NAME:PASSWORD[:DEFAULTDB]]... [--journal FILE]\n"
           "                  [--browser --instance NAME] [--login-idle-timeout-ms N]\n"
           "                  [--message-idle-timeout-ms N] [--pause-before-line N]\n"
           "                  [--max-result-bytes N] [--max-value-bytes N]\n"
           "                  [--hostile MODE [--answered-batches N] [--trickle-interval-ms N]]\n"
           "  MODE: silent-after-login, silent-after-batch, trickle, trickle-after-login\n";
}

LoginAccount parseLoginArgument(const std::string &argument)
{
    // NAME:PASSWORD or NAME:PASSWORD:DEFAULTDB. A password holding ':' needs DEFAULTDB,
    // since the last ':' then starts the database name.
    const size_t first = argument.find(':');
    if (first == std::string::npos || first == 0)
        throw std::invalid_argument("--login wants NAME:PASSWORD[:DEFAULTDB], got '" + argument +
                                    "'");
    LoginAccount account;
    account.name = argument.substr(0, first);
    const size_t last = argument.rfind(':');
    if (last == first) {
        account.password = argument.substr(first + 1);
    } else {
        account.password = argument.substr(first + 1, last - first - 1);
        account.defaultDatabase = argument.substr(last + 1);
        if (account.defaultDatabase.empty())
            throw std::invalid_argument("--login '" + argument +
                                        "' names an empty default database");
    }
    return account;
}

ServerOptions parseCommandLine(int argc, const char *const *argv)
{
    ServerOptions options;
    bool haveData = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--data") {
            options.dataDir = value();
            haveData = true;
        } else if (arg == "--host") {
            options.host = value();
        } else if (arg == "--port") {
            options.port = static_cast<uint16_t>(numberArgument(arg, value(), 0, 65535));
        } else if (arg == "--login") {
            options.logins.push_back(parseLoginArgument(value()));
        } else if (arg == "--journal") {
            options.journalFile = value();
        } else if (arg == "--browser") {
            options.browser = true;
        } else if (arg == "--instance") {
            options.instanceName = value();
        } else if (arg == "--login-idle-timeout-ms") {
            options.loginIdleTimeout =
                std::chrono::milliseconds(numberArgument(arg, value(), 1, 3600000));
        } else if (arg == "--message-idle-timeout-ms") {
            options.messageIdleTimeout =
                std::chrono::milliseconds(numberArgument(arg, value(), 1, 3600000));
        } else if (arg == "--max-result-bytes") {
            options.maxResultBytes =
                static_cast<uint64_t>(numberArgument(arg, value(), 1, 1LL << 50));
        } else if (arg == "--max-value-bytes") {
            options.maxValueBytes = static_cast<int>(numberArgument(arg, value(), 1024, 1 << 30));
        } else if (arg == "--hostile") {
            const std::string name = value();
            const std::optional<HostileMode> mode = hostileModeFromName(name);
            if (!mode)
                throw std::invalid_argument("unknown --hostile mode '" + name + "'");
            options.hostile = *mode;
        } else if (arg == "--answered-batches") {
            options.answeredBatches = static_cast<int>(numberArgument(arg, value(), 0, 1000000));
        } else if (arg == "--pause-before-line") {
            options.pauseBeforeLine =
                static_cast<unsigned>(numberArgument(arg, value(), 1, 1000000000));
        } else if (arg == "--trickle-interval-ms") {
            options.trickleInterval =
                std::chrono::milliseconds(numberArgument(arg, value(), 1, 3600000));
        } else {
            throw std::invalid_argument("unknown argument '" + arg + "'");
        }
    }
    if (!haveData)
        throw std::invalid_argument("--data DIR is required");
    if (options.browser && options.instanceName.empty())
        throw std::invalid_argument("--browser needs --instance NAME");
    return options;
}

} // namespace standin
