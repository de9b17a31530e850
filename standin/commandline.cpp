#include "commandline.h"

#include <stdexcept>

namespace standin {

std::string usageText()
{
    return "usage: sqlstandin --data DIR [--host 127.0.0.1] [--port N]\n"
           "                  [--login NAME:PASSWORD[:DEFAULTDB]]... [--journal FILE]\n"
           "                  [--browser --instance NAME]\n";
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
            const std::string text = value();
            size_t used = 0;
            unsigned long port = 0;
            try {
                port = std::stoul(text, &used);
            } catch (const std::exception &) {
                used = 0;
            }
            if (used != text.size() || port > 65535)
                throw std::invalid_argument("--port wants a number from 0 to 65535, got '" + text +
                                            "'");
            options.port = static_cast<uint16_t>(port);
        } else if (arg == "--login") {
            options.logins.push_back(parseLoginArgument(value()));
        } else if (arg == "--journal") {
            options.journalFile = value();
        } else if (arg == "--browser") {
            options.browser = true;
        } else if (arg == "--instance") {
            options.instanceName = value();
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
