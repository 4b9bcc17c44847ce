/*
 * Turns a code address into a module function name by binary search over a sorted list of address
 * ranges. The first lookup builds that list from the symbol table of the running executable,
 * keeping only symbols named in the generated list, and later lookups share it. Names are
 * demangled and reduced to their plain form while the list is built, so a lookup only copies a
 * string.
 */
#include "guest/ModuleSymbols.h"

#include <cxxabi.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vboard {
namespace {

// Generated from the module's host library (guest/GenerateModuleSymbols.cmake).
constexpr std::string_view MODULE_SYMBOL_NAMES[] = {
#include "ModuleSymbolNames.inc"
};

struct FunctionSymbol {
    uint32_t start;
    uint32_t size;
    std::string name; // as PlainFunctionName gives it, worked out once
};

// Where the executable was loaded: symbol values of a position-independent executable are
// relative to it. The first object dl_iterate_phdr reports is the executable itself.
uint32_t ExecutableLoadBias() {
    uint32_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<uint32_t*>(data) = info->dlpi_addr;
            // A nonzero result stops the iteration, so later shared objects cannot overwrite the
            // executable's bias.
            return 1;
        },
        &bias);
    return bias;
}

std::string Demangle(const std::string& mangled) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    // A name that does not demangle, such as that of a C function, leaves a nonzero status and a
    // null text, and is returned as it came.
    return status == 0 ? std::string(text.get()) : mangled;
}

template <typename T>
std::vector<T> ReadArray(std::ifstream& file, uint32_t offset, uint32_t count) {
    std::vector<T> items(count);
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(items.data()),
              static_cast<std::streamsize>(count * sizeof(T)));
    // A failed seek or short read gives an empty array, never a partly filled one; callers see it
    // as nothing to process.
    return file ? items : std::vector<T>{};
}

// The module's functions from the executable's full symbol table, which, unlike the dynamic one,
// also holds functions of internal linkage. Sorted by address.
std::vector<FunctionSymbol> LoadModuleFunctions() {
    std::ifstream file("/proc/self/exe", std::ios::binary);
    const auto header = ReadArray<Elf32_Ehdr>(file, 0, 1);
    if (header.empty()) {
        return {};
    }
    const auto sections = ReadArray<Elf32_Shdr>(file, header[0].e_shoff, header[0].e_shnum);
    const std::unordered_set<std::string_view> moduleNames(std::begin(MODULE_SYMBOL_NAMES),
                                                           std::end(MODULE_SYMBOL_NAMES));
    const uint32_t bias = ExecutableLoadBias();
    std::vector<FunctionSymbol> functions;
    for (const Elf32_Shdr& section : sections) {
        // For a symbol table, sh_link is the index of the section holding its strings, so it is
        // checked before it is used as an index.
        if (section.sh_type != SHT_SYMTAB || section.sh_link >= sections.size()) {
            continue;
        }
        const Elf32_Shdr& strings = sections[section.sh_link];
        const auto names = ReadArray<char>(file, strings.sh_offset, strings.sh_size);
        const auto symbols =
            ReadArray<Elf32_Sym>(file, section.sh_offset, section.sh_size / sizeof(Elf32_Sym));
        for (const Elf32_Sym& symbol : symbols) {
            // Undefined symbols have no code in this executable, and a name offset past the string
            // table cannot be read.
            if (ELF32_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
                symbol.st_name >= names.size()) {
                continue;
            }
            const std::string_view name(&names[symbol.st_name]);
            // The comparison uses the mangled name, before demangling, because the plain form
            // drops the parameters and would merge overloads.
            if (moduleNames.contains(name)) {
                functions.push_back({bias + symbol.st_value, symbol.st_size,
                                     PlainFunctionName(Demangle(std::string(name)))});
            }
        }
    }
    std::sort(functions.begin(), functions.end(),
              [](const FunctionSymbol& a, const FunctionSymbol& b) { return a.start < b.start; });
    return functions;
}

const std::vector<FunctionSymbol>& ModuleFunctions() {
    // Initialised once, on the first call, even when threads race for it.
    static const std::vector<FunctionSymbol> functions = LoadModuleFunctions();
    return functions;
}

} // namespace

std::string PlainFunctionName(std::string_view demangled) {
    std::string name(demangled.substr(0, demangled.find(" [clone")));
    constexpr std::string_view ANONYMOUS = "(anonymous namespace)::";
    for (auto at = name.find(ANONYMOUS); at != std::string::npos; at = name.find(ANONYMOUS)) {
        name.erase(at, ANONYMOUS.size());
    }
    // The parameter list is the parenthesised group that ends at the last ')'.
    if (const auto close = name.rfind(')'); close != std::string::npos) {
        int depth = 0;
        // Scanning backwards finds the matching parenthesis even with nested ones: "f(void
        // (*)(int))" reaches depth 0 at the first '(' and leaves "f". Anything after the list,
        // such as " const", goes too.
        for (auto at = close + 1; at-- > 0;) {
            depth += name[at] == ')' ? 1 : name[at] == '(' ? -1 : 0;
            if (depth == 0) {
                name.resize(at);
                break;
            }
        }
    }
    // A function template's name carries its return type in front, separated by a space outside
    // every bracket.
    int depth = 0;
    // For "int Read<unsigned int>" the space inside the brackets is met at depth 1 and skipped;
    // the one after the first "int" is at depth 0, which gives "Read<unsigned int>".
    for (auto at = name.size(); at-- > 0;) {
        const char c = name[at];
        depth += (c == '>' || c == ')') ? 1 : (c == '<' || c == '(') ? -1 : 0;
        if (c == ' ' && depth == 0) {
            return name.substr(at + 1);
        }
    }
    return name;
}

std::string ModuleFunctionName(uint32_t address) {
    const auto& functions = ModuleFunctions();
    // Finds the first function starting after the address, so the one before it is the only
    // candidate.
    auto next = std::upper_bound(
        functions.begin(), functions.end(), address,
        [](uint32_t value, const FunctionSymbol& symbol) { return value < symbol.start; });
    if (next == functions.begin()) {
        return "";
    }
    const FunctionSymbol& symbol = *std::prev(next);
    // The start is not above the address, so the subtraction cannot wrap. A function at 0x1000 of
    // size 0x20 matches up to 0x101F; one of size 0 matches its start address alone.
    if (address - symbol.start >= std::max<uint32_t>(symbol.size, 1)) {
        return "";
    }
    return symbol.name;
}

} // namespace vboard
