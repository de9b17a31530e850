// The stand-in's T-SQL rewrites on any text, as a batch goes through them: they must never
// fail, and they must keep every line break (the server's error lines are counted in the
// rewritten text).
#include "standin/tsqlrewrite.h"
#include "standin/tsqlforms.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string rewritten = standin::rewriteForSqlite(standin::rewriteTsqlForms(text));
    if (std::count(text.begin(), text.end(), '\n') !=
        std::count(rewritten.begin(), rewritten.end(), '\n'))
        __builtin_trap();
    return 0;
}
