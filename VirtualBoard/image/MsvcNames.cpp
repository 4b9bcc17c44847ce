/*
 * Undecorates a symbol by its first character: '?' goes to a recursive-descent parser, '_' and '@'
 * to the C rule, and other names are returned as they are. The parser moves one cursor forward
 * through the text, and a part it does not know makes each caller in turn give up, so the whole
 * decoration comes back unchanged. Simple names and finished templates are remembered in reading
 * order for later digits to refer to. Parsing ends with the qualified name, so the codes for
 * parameters and return type are not read.
 */
#include "image/MsvcNames.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vboard {
namespace {

// The qualified-name part of the MSVC scheme: fragments innermost first, each ended by '@', the
// list ended by a further '@'; a digit refers back to one of the first ten simple names seen.
class NameParser {
public:
    explicit NameParser(std::string_view text) : text_(text) {}

    // Everything after the leading '?'.
    std::optional<std::string> FunctionName() {
        std::string special;
        // "?$" opens a template name and must be ruled out before Take consumes the '?' of an
        // operator, constructor or destructor.
        if (!text_.starts_with("?$") && Take('?')) {
            auto name = SpecialName();
            if (!name) {
                return std::nullopt;
            }
            special = *name;
        }
        std::vector<std::string> fragments;
        if (special.empty()) {
            auto first = Fragment();
            if (!first) {
                return std::nullopt;
            }
            fragments.push_back(*first);
        }
        auto scopes = Scopes();
        if (!scopes) {
            return std::nullopt;
        }
        fragments.insert(fragments.end(), scopes->begin(), scopes->end());
        if (!special.empty()) {
            // A special name stands for a member here, so without a scope the decoration is not
            // understood.
            if (scopes->empty()) {
                return std::nullopt;
            }
            // Constructors and destructors are named after their class, the innermost scope.
            const std::string& owner = scopes->front();
            const std::string unqualified = owner.substr(0, owner.find('<'));
            fragments.insert(fragments.begin(), special == "ctor"   ? unqualified
                                                : special == "dtor" ? "~" + unqualified
                                                                    : special);
        }
        return Join(fragments);
    }

    // A class or enum name used as a template argument: fragments up to the closing '@'.
    std::optional<std::string> QualifiedType() {
        auto first = Fragment();
        auto scopes = first ? Scopes() : std::nullopt;
        if (!scopes) {
            return std::nullopt;
        }
        // Join expects the innermost name first, so the type's own name goes before its scopes.
        scopes->insert(scopes->begin(), *first);
        return Join(*scopes);
    }

private:
    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Take(std::string_view prefix) {
        // The cursor never passes the end of the text, so substr cannot throw; at the end it
        // yields an empty view.
        if (text_.substr(pos_).starts_with(prefix)) {
            pos_ += prefix.size();
            return true;
        }
        return false;
    }

    static std::string Join(const std::vector<std::string>& innermostFirst) {
        std::string joined;
        // Walks from the outermost scope inwards: "ProgramPad", "gpio" becomes "gpio::ProgramPad".
        for (auto it = innermostFirst.rbegin(); it != innermostFirst.rend(); ++it) {
            if (it->empty()) {
                continue; // an anonymous namespace
            }
            joined += joined.empty() ? *it : "::" + *it;
        }
        return joined;
    }

    std::optional<std::string> SpecialName() {
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        // The code is consumed even when it is unknown, which does no harm because the whole parse
        // then fails. "ctor" and "dtor" are only markers, which FunctionName replaces with the
        // class name.
        const char code = text_[pos_++];
        switch (code) {
        case '0':
            return "ctor";
        case '1':
            return "dtor";
        case '4':
            return "operator=";
        case '8':
            return "operator==";
        case '9':
            return "operator!=";
        case 'A':
            return "operator[]";
        case 'R':
            return "operator()";
        default:
            return std::nullopt;
        }
    }

    // Scope fragments up to and including the terminating '@'.
    std::optional<std::vector<std::string>> Scopes() {
        std::vector<std::string> scopes;
        // Each fragment consumes at least one character or fails, so the loop ends even when the
        // closing '@' is missing.
        while (!Take('@')) {
            auto fragment = Fragment();
            if (!fragment) {
                return std::nullopt;
            }
            scopes.push_back(*fragment);
        }
        return scopes;
    }

    std::optional<std::string> Fragment() {
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        // Digits count from zero: after "Set@Pad@" a 1 means Pad. A back-reference is not
        // remembered a second time, as that would shift the numbers of later names.
        if (std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            const size_t index = static_cast<size_t>(text_[pos_++] - '0');
            if (index >= remembered_.size()) {
                return std::nullopt;
            }
            return remembered_[index];
        }
        if (Take("?A0x")) {
            const size_t end = text_.find('@', pos_);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            pos_ = end + 1;
            // The unique part of an anonymous namespace is skipped, but it still takes a place in
            // the table so that later digits point at the right names. Join leaves the empty name
            // out.
            Remember("");
            return std::string();
        }
        if (Take("?$")) {
            return Template();
        }
        auto name = SimpleName();
        if (name) {
            Remember(*name);
        }
        return name;
    }

    std::optional<std::string> SimpleName() {
        const size_t end = text_.find('@', pos_);
        // An empty name or one starting with '?' is refused, so scope forms that Fragment does not
        // handle fail here instead of being taken as text.
        if (end == std::string_view::npos || end == pos_ || text_[pos_] == '?') {
            return std::nullopt;
        }
        std::string name(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return name;
    }

    // ?$name@args@ : the arguments have their own back-reference table.
    std::optional<std::string> Template() {
        // The inner parser starts right after "?$" and counts its cursor from there, so adding
        // inner.pos_ at the end puts this one just past the closing '@'. "?$Ring@H$07@" gives
        // "Ring<int, 8>".
        NameParser inner(text_.substr(pos_));
        auto name = inner.SimpleName();
        if (!name) {
            return std::nullopt;
        }
        // The template's bare name is entry 0 of the inner table; the outer table gets the full
        // name with its arguments.
        inner.Remember(*name);
        std::string arguments;
        while (!inner.Take('@')) {
            auto argument = inner.TemplateArgument();
            if (!argument) {
                return std::nullopt;
            }
            arguments += arguments.empty() ? *argument : ", " + *argument;
        }
        pos_ += inner.pos_;
        std::string full = *name + "<" + arguments + ">";
        Remember(full);
        return full;
    }

    std::optional<std::string> TemplateArgument() {
        // No code is a prefix of another, so the order of the table does not affect the match.
        // Types without an entry, such as pointers, make the parse fail unless a later case takes
        // them.
        static constexpr std::pair<std::string_view, std::string_view> BUILTINS[] = {
            {"_J", "long long"}, {"_K", "unsigned long long"},
            {"_N", "bool"},      {"_S", "char16_t"},
            {"_W", "wchar_t"},   {"C", "signed char"},
            {"D", "char"},       {"E", "unsigned char"},
            {"F", "short"},      {"G", "unsigned short"},
            {"H", "int"},        {"I", "unsigned int"},
            {"J", "long"},       {"K", "unsigned long"},
            {"M", "float"},      {"N", "double"},
            {"X", "void"},
        };
        for (const auto& [code, name] : BUILTINS) {
            if (Take(code)) {
                return std::string(name);
            }
        }
        if (Take("$0")) {
            return Number();
        }
        // U is a struct, V a class and W4 an enum; all three are followed by a qualified name.
        if (Take('U') || Take('V') || Take("W4")) {
            return QualifiedType();
        }
        return std::nullopt;
    }

    // A digit is the value minus one; otherwise hex digits A-P, ended by '@'; '?' negates.
    std::optional<std::string> Number() {
        const bool negative = Take('?');
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        // "7" gives 8, "A@" gives 0, "BA@" gives 16 and "?0" gives -1.
        uint64_t value = 0;
        if (std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = static_cast<uint64_t>(text_[pos_++] - '0') + 1;
        } else {
            while (!Take('@')) {
                if (pos_ >= text_.size() || text_[pos_] < 'A' || text_[pos_] > 'P') {
                    return std::nullopt;
                }
                value = value * 16 + static_cast<uint64_t>(text_[pos_++] - 'A');
            }
        }
        return (negative ? "-" : "") + std::to_string(value);
    }

    void Remember(const std::string& name) {
        // A single digit can refer to ten names at most, so later ones are not kept.
        if (remembered_.size() < 10) {
            remembered_.push_back(name);
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::vector<std::string> remembered_;
};

// "_name", "_name@8" (stdcall) and "@name@8" (fastcall).
std::string CName(std::string_view decorated) {
    std::string_view name = decorated.substr(1);
    // Only digits after the last '@' are an argument size: "_Stall@4" becomes "Stall", while
    // "_a@b" keeps its tail and becomes "a@b".
    if (const size_t at = name.rfind('@');
        at != std::string_view::npos && at + 1 < name.size() &&
        name.find_first_not_of("0123456789", at + 1) == std::string_view::npos) {
        name = name.substr(0, at);
    }
    return std::string(name);
}

} // namespace

std::string UndecoratedName(std::string_view decorated) {
    if (decorated.starts_with('?')) {
        NameParser parser(decorated.substr(1));
        auto name = parser.FunctionName();
        return name ? *name : std::string(decorated);
    }
    if (decorated.starts_with('_') || decorated.starts_with('@')) {
        return CName(decorated);
    }
    return std::string(decorated);
}

} // namespace vboard
