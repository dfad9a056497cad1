#include "qe_core/P_MaterialInfo.h"

#include "yr_core/R_System.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string* P_MaterialInfo::s_capture = nullptr;

void P_MaterialInfo::verbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (Sys)
        Sys->verbose("%s", text.data());
    if (s_capture)
        s_capture->append(text.data());
}

bool P_MaterialInfo::Variable::isConstant() const
{
    if (count == 0)
        return false;
    for (uint32_t t = 0; t < count && t < MAX_TERMS; ++t) {
        const uint32_t code = terms[t] & 0x7C;
        const bool constant = (code >= SRC_CONSTANT0 && code <= SRC_INV_FOG_COLOR) || code == SRC_WHITE ||
                              code == SRC_BLACK;
        if (!constant)
            return false;
    }
    return true;
}

void P_MaterialInfo::Variable::verbose() const
{
    static const char operations[] = {'=', '+', '*', '.'};
    for (uint32_t t = 0; t < count && t < MAX_TERMS; ++t)
        P_MaterialInfo::verbose(t ? " %c%02X" : "%c%02X", operations[terms[t] & 3], terms[t] & 0x7C);
}

void P_MaterialInfo::verboseVariables(const Pass& pass)
{
    const struct {
        const Variable& variable;
        const char* label;
    } variables[] = {{pass.diffuse, "Diffuse  = "},
                     {pass.specular, "Specular = "},
                     {pass.fog, "Fog      = "},
                     {pass.alpha, "Alpha    = "},
                     {pass.constant, "Constant = "}};
    for (const auto& v : variables) {
        if (!v.variable.hasTerms())
            continue;
        verbose("%s", v.label);
        v.variable.verbose();
        verbose("\n");
    }
}
