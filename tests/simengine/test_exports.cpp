// The built library's dynamic symbol table holds the routines of
// abi/routines.h, perhaps some of its optional extensions, and nothing else.
#include "abi/routines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

#define ZELK_ROUTINE_NAME(result, name, params, args) #name,
const char* const routines[] = {ZELK_ENGINE_ROUTINES(ZELK_ROUTINE_NAME)};
const char* const extensions[] = {ZELK_ENGINE_EXTENSIONS(ZELK_ROUTINE_NAME) nullptr};
#undef ZELK_ROUTINE_NAME

// Defined dynamic symbols by name, from nm; empty with the reason in *why
// when nm could not be run.
std::set<std::string> definedSymbols(std::string* why)
{
    const std::string command = std::string(ZELK_NM) + " -D --defined-only '" + ZELK_PLEXA_LIBRARY + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        *why = "cannot run " + command;
        return {};
    }
    std::set<std::string> names;
    std::string output;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        output += line;
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    if (::pclose(pipe) != 0) {
        *why = command + " failed:\n" + output;
        return {};
    }
    return names;
}

TEST(Exports, AreTheRoutinesAndPerhapsTheirExtensions)
{
    std::string why;
    const std::set<std::string> exported = definedSymbols(&why);
    ASSERT_TRUE(why.empty()) << why;
    std::set<std::string> allowed(std::begin(routines), std::end(routines));
    ASSERT_EQ(allowed.size(), std::size(routines)) << "a routine listed twice";
    std::string missing, extra;
    for (const auto& name : allowed)
        if (!exported.count(name))
            missing += " " + name;
    // The simulated engine defines every extension (api.cpp), so one
    // missing here was left out of the linker script.
    for (const char* name : extensions)
        if (name) {
            allowed.insert(name);
            if (!exported.count(name))
                missing += " " + std::string(name);
        }
    for (const auto& name : exported)
        if (!allowed.count(name))
            extra += " " + name;
    EXPECT_TRUE(missing.empty()) << "routines not exported:" << missing;
    EXPECT_TRUE(extra.empty()) << "exported but neither a routine nor an extension:" << extra;
}

} // namespace
