/*
 * Boots two scenarios on the same backend and reports how the second boot differs from the first,
 * as text or as JSON. RunDiff checks the backend name, loads both scenarios, boots them in order
 * and hands the records and traces to DiffBoots. The resulting BootDiff is the sole source for
 * both writers, which add just the options' file names and backend. The text form leaves out what
 * did not change, while the JSON form keeps a fixed set of keys.
 */
#include "DiffCommand.h"

#include "BootCommand.h"
#include "BootDiff.h"
#include "TextForms.h"
#include "compare/BackendBoot.h"
#include "image/ImageBackend.h"
#include "scenario/ScenarioToml.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace sim {
namespace {

using Json = nlohmann::ordered_json;

// The values a register took, at most the last few: a wait's polling writes can be many.
std::string Values(const std::vector<std::string>& values) {
    constexpr size_t SHOWN = 4;
    if (values.empty()) {
        return "(not written)";
    }
    // With six values the first two are skipped and the text reads "(2 earlier)" followed by the
    // last four. With four or fewer, skipped is 0 and the prefix is dropped. The test also keeps
    // the unsigned subtraction from wrapping.
    const size_t skipped = values.size() > SHOWN ? values.size() - SHOWN : 0;
    const std::string shown = fmt::format(
        "{}", fmt::join(values.begin() + static_cast<std::ptrdiff_t>(skipped), values.end(), ", "));
    return skipped == 0 ? shown : fmt::format("({} earlier) {}", skipped, shown);
}

std::string PostCodes(const std::vector<uint16_t>& codes) {
    std::vector<std::string> texts;
    for (const uint16_t code : codes) {
        texts.push_back(fmt::format("{:04X}", code));
    }
    return texts.empty() ? "(none)" : fmt::format("{}", fmt::join(texts, " "));
}

// An empty change prints nothing, not even the heading, so callers need not test first.
void WriteList(std::ostream& out, std::string_view heading, const ListChanges& changes) {
    if (changes.Empty()) {
        return;
    }
    out << heading << ":\n";
    for (const std::string& entry : changes.removed) {
        out << "  - " << entry << '\n';
    }
    for (const std::string& entry : changes.added) {
        out << "  + " << entry << '\n';
    }
}

void WriteText(std::ostream& out, const DiffOptions& options, const BootDiff& diff) {
    out << fmt::format("--- {}\n+++ {}\n(backend {})\n", options.before, options.after,
                       options.backend);
    if (diff.Empty()) {
        out << "no differences\n";
        return;
    }
    if (diff.bootMode) {
        out << fmt::format("boot mode: {} → {}\n", BootModeText(diff.bootMode->before),
                           BootModeText(diff.bootMode->after));
    }
    if (diff.virtualTimeNs) {
        const auto [before, after] = *diff.virtualTimeNs;
        // The smaller time is taken from the larger and the sign is printed separately, so the
        // difference itself is never negative: 5 ms then 3 ms shows "-" and 2 ms.
        out << fmt::format("virtual time: {} → {} ({}{})\n", Milliseconds(before),
                           Milliseconds(after), after >= before ? "+" : "-",
                           Milliseconds(after >= before ? after - before : before - after));
    }
    if (diff.postCodes) {
        out << "POST codes:\n  - " << PostCodes(diff.postCodes->before) << "\n  + "
            << PostCodes(diff.postCodes->after) << '\n';
    }
    if (diff.defects) {
        // The two sides of the change stand in for the removed and added lists, so defects get the
        // same - and + lines as PPIs and HOBs.
        WriteList(out, "defects", {diff.defects->before, diff.defects->after});
    }
    WriteList(out, "PPIs", diff.ppis);
    WriteList(out, "HOBs", diff.hobs);
    for (const std::string& hob : diff.hobsChanged) {
        out << "HOB data changed: " << hob << '\n';
    }
    if (!diff.fields.empty()) {
        out << "record fields:\n";
        for (const FieldChange& change : diff.fields) {
            out << fmt::format("  {}.{}: {} → {}\n", change.record, change.field, change.before,
                               change.after);
        }
    }
    std::string device;
    for (const RegisterChange& change : diff.writes) {
        // A heading is printed whenever the device differs from that of the previous row. This
        // relies on diff.writes being grouped by device; rows in mixed order would repeat
        // headings.
        if (change.device != device) {
            device = change.device;
            out << "register writes, " << device << ":\n";
        }
        out << fmt::format("  {}: {} → {}\n", change.location, Values(change.before),
                           Values(change.after));
    }
}

// Takes any optional-like value with before and after members. An aspect that did not change
// becomes null, so its key is still in the report.
Json ChangeJson(const auto& change) {
    return change ? Json{{"old", change->before}, {"new", change->after}} : Json(nullptr);
}

void WriteJson(std::ostream& out, const DiffOptions& options, const BootDiff& diff) {
    Json fields = Json::array();
    for (const FieldChange& change : diff.fields) {
        fields.push_back({{"record", change.record},
                          {"field", change.field},
                          {"old", change.before},
                          {"new", change.after}});
    }
    Json devices = Json::object();
    for (const RegisterChange& change : diff.writes) {
        // Indexing creates a null entry for a new device and push_back turns it into an array, so
        // rows need not be grouped here. All the values a register took are kept, unlike in the
        // text form, which shows the last four.
        devices[change.device].push_back(
            {{"register", change.location}, {"old", change.before}, {"new", change.after}});
    }
    const Json report = {
        {"before", options.before},
        {"after", options.after},
        {"backend", options.backend},
        {"same", diff.Empty()},
        {"bootMode", ChangeJson(diff.bootMode)},
        {"virtualTimeNs", ChangeJson(diff.virtualTimeNs)},
        {"postCodes", ChangeJson(diff.postCodes)},
        {"defects", ChangeJson(diff.defects)},
        {"ppis", {{"removed", diff.ppis.removed}, {"added", diff.ppis.added}}},
        {"hobs",
         {{"removed", diff.hobs.removed},
          {"added", diff.hobs.added},
          {"changed", diff.hobsChanged}}},
        {"recordFields", std::move(fields)},
        {"registerWrites", std::move(devices)},
    };
    out << report.dump(2) << '\n';
}

} // namespace

int RunDiff(const DiffOptions& options, std::ostream& out, std::ostream& err) {
    if (options.backend != "host" && options.backend != "image") {
        WriteErrorLine(err, "--backend " + options.backend + ": expected host or image");
        return EXIT_BAD_INPUT;
    }
    vboard::Scenario before;
    vboard::Scenario after;
    try {
        // Both files are loaded before either boot, so an error in the second is reported without
        // running the first. Each starts from its own fresh DefaultScenario(), so nothing set in
        // one carries over to the other.
        before = vboard::LoadScenarioToml(options.before, vboard::DefaultScenario());
        after = vboard::LoadScenarioToml(options.after, vboard::DefaultScenario());
    } catch (const vboard::ScenarioError& error) {
        WriteErrorLine(err, error.what());
        return EXIT_BAD_INPUT;
    }
    const std::string imageDir = options.imageDir.empty() ? DefaultImageDir() : options.imageDir;
    // Both boots go through this one lambda so that they cannot differ in backend, directory or
    // load address. The host backend makes no use of imageDir.
    const auto boot = [&](const vboard::Scenario& scenario) {
        return options.backend == "host"
                   ? vboard::BootOnHost(scenario)
                   : vboard::BootOnImageIn(scenario, imageDir, vboard::MODULE_XIP_BASES[0]);
    };
    vboard::Booted a;
    vboard::Booted b;
    // A std::runtime_error from either boot ends the command before anything is written to out.
    // Other exception types are left to the caller.
    try {
        a = boot(before);
        b = boot(after);
    } catch (const std::runtime_error& error) {
        WriteErrorLine(err, std::string("cannot load the module image: ") + error.what());
        return EXIT_BAD_INPUT;
    }
    // The order of the arguments fixes the direction of the report: a is the old side and b the
    // new one.
    const BootDiff diff = DiffBoots({a.record, a.trace}, {b.record, b.trace});
    if (options.json) {
        WriteJson(out, options, diff);
    } else {
        WriteText(out, options, diff);
    }
    return EXIT_BOOT_COMPLETED;
}

} // namespace sim
