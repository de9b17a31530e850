#pragma once

#include "serveroptions.h"

#include <string>

namespace standin {

// sqlstandin --data DIR [--host 127.0.0.1] [--port N] [--login NAME:PASSWORD[:DEFAULTDB]]...
//            [--journal FILE] [--browser --instance NAME] [--login-idle-timeout-ms N]
//            [--hostile MODE [--answered-batches N] [--trickle-interval-ms N]]
// Throws std::invalid_argument with a message for the user.
ServerOptions parseCommandLine(int argc, const char *const *argv);
LoginAccount parseLoginArgument(const std::string &argument);
std::string usageText();

} // namespace standin
