// boardinit-pe: makes and checks the execute-in-place copies of the module image.
//   rebase IN OUT BASE          the image moved to BASE by its HIGHLOW fixups
//   check IMAGE [--against OTHER]  XIP faults; with OTHER, also that IMAGE is OTHER rebased
//   sizes IMAGE                 each section's RVA, virtual and raw size, and the total
//   fv OUT COPY...              the module's firmware volume holding the XIP copies, checked
//                               (every checksum, each image at the base it is linked for)
#include "BaseRelocations.h"
#include "ImageCheck.h"
#include "PeImage.h"
#include "firmware-volume/FirmwareVolumeReader.h"
#include "firmware-volume/ModuleVolume.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

namespace {

// Base 0 lets the prefix choose the radix: 0x for hexadecimal, a leading 0 for octal, otherwise
// decimal. Text without a number makes stoull itself throw, and main reports that like the error
// thrown here.
uint32_t ParseBase(const std::string& text) {
    size_t used = 0;
    const unsigned long long value = std::stoull(text, &used, 0);
    // stoull stops at the first character it cannot use, so "0x10zz" gives 0x10 with four of six
    // characters used; comparing the lengths rejects such a tail.
    if (used != text.size() || value > std::numeric_limits<uint32_t>::max()) {
        throw std::invalid_argument("base " + text + " is not a 32-bit address");
    }
    return static_cast<uint32_t>(value);
}

int RunRebase(const std::string& input, const std::string& output, const std::string& base) {
    const pe::Image image = pe::ParseImage(pe::ReadFileBytes(input));
    pe::WriteFileBytes(output, pe::Rebase(image, ParseBase(base)));
    return 0;
}

// Gathers the faults of the image alone and, if another image is named, those of the comparison,
// and prints them together. Returns 1 if there is at least one fault, otherwise 0 with a one-line
// summary on stdout.
int RunCheck(const std::string& path, const std::string& against) {
    const auto bytes = pe::ReadFileBytes(path);
    auto faults = pe::CheckImage(bytes);
    // An image that does not parse has a Format fault, and parsing it again for the comparison
    // would throw and lose the fault list. Faults of other kinds do not prevent the comparison.
    const bool parsed = std::ranges::none_of(
        faults, [](const pe::Fault& fault) { return fault.Kind == pe::FaultKind::Format; });
    if (parsed && !against.empty()) {
        // The order of the arguments matters: the fixups are taken from the first image, and the
        // second is judged as its moved copy.
        const auto copyFaults =
            pe::CheckCopy(pe::ParseImage(pe::ReadFileBytes(against)), pe::ParseImage(bytes));
        faults.insert(faults.end(), copyFaults.begin(), copyFaults.end());
    }
    for (const auto& fault : faults) {
        std::cerr << path << ": fault: " << fault.Message << '\n';
    }
    if (!faults.empty()) {
        return 1;
    }
    // With no faults left, the bytes have already parsed and their relocation table has been
    // walked once, so neither call throws FormatError here.
    const pe::Image image = pe::ParseImage(bytes);
    std::cout << path << ": fit to execute in place at " << pe::Hex(image.ImageBase) << " ("
              << pe::HighLowFixups(image).size() << " fixups"
              << (against.empty() ? ""
                                  : ", differs from " + against + " only there and in ImageBase")
              << ")\n";
    return 0;
}

int RunSizes(const std::string& path) {
    const pe::Image image = pe::ParseImage(pe::ReadFileBytes(path));
    std::printf("%-8s %10s %10s %10s\n", "section", "rva", "virtual", "raw");
    // The sums are 64 bits wide because several 32-bit section sizes can add up to more than 32
    // bits hold. Headers are not part of them and are printed separately.
    uint64_t virtualTotal = 0;
    uint64_t rawTotal = 0;
    for (const auto& section : image.Sections) {
        std::printf("%-8s %#10x %10u %10u\n", section.Name.c_str(), section.VirtualAddress,
                    section.VirtualSize, section.RawSize);
        virtualTotal += section.VirtualSize;
        rawTotal += section.RawSize;
    }
    std::printf("%-8s %10s %10llu %10llu  (file %zu bytes, headers %u)\n", "total", "",
                static_cast<unsigned long long>(virtualTotal),
                static_cast<unsigned long long>(rawTotal), image.Bytes.size(), image.SizeOfHeaders);
    return 0;
}

// Builds the volume and reads it back as the foundation would: written only when every checksum
// holds and each copy's image lies, byte for byte, at the base it is linked for.
int RunVolume(const std::string& output, const std::vector<std::string>& copies) {
    // Each copy goes in at the ImageBase its own header states, so the copies must have been
    // rebased before they are given here.
    std::vector<vboard::ModuleCopy> modules;
    for (const std::string& path : copies) {
        const pe::Image image = pe::ParseImage(pe::ReadFileBytes(path));
        modules.push_back({image.ImageBase, image.Bytes});
    }
    const std::vector<uint8_t> volume = vboard::BuildModuleVolume(modules);

    const vboard::VolumeView view = vboard::ReadFirmwareVolume(volume);
    const auto images = vboard::FindPeimImages(volume, vboard::MODULE_VOLUME_BASE);
    // The counts are compared first, so that the loop never indexes past the end of the modules.
    // Images are matched by position: the reader must find them in the order in which the copies
    // were given.
    bool placed = images.size() == modules.size();
    for (size_t index = 0; placed && index < images.size(); ++index) {
        placed = images[index].address == modules[index].base &&
                 images[index].image == modules[index].image;
    }
    for (const std::string& fault : view.faults) {
        std::cerr << output << ": fault: " << fault << '\n';
    }
    if (!placed) {
        std::cerr << output << ": fault: a copy's image does not lie at its base\n";
    }
    // Both kinds of fault have been printed by now, so one run shows them together. Returning here
    // leaves the output path untouched.
    if (!view.faults.empty() || !placed) {
        return 1;
    }
    pe::WriteFileBytes(output, volume);
    std::cout << output << ": " << images.size() << " PEIM files at "
              << pe::Hex(vboard::MODULE_VOLUME_BASE) << ", " << volume.size()
              << " bytes, every checksum valid, each image at its base\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes and checks the execute-in-place copies of the BoardInitPei image"};
    // Exactly one subcommand must be given. That is why the subcommands can share the input and
    // output strings: only one of them fills these in during a run.
    app.require_subcommand(1);
    std::string input;
    std::string output;
    std::string base;
    std::string against;

    auto* rebase = app.add_subcommand("rebase", "Move an image to another base by its fixups");
    rebase->add_option("IN", input, "Image to move")->required();
    rebase->add_option("OUT", output, "Where to write the moved image")->required();
    rebase->add_option("BASE", base, "New image base, e.g. 0xFFD1A920")->required();

    auto* check = app.add_subcommand("check", "Reject an image unfit to execute in place");
    check->add_option("IMAGE", input, "Image to check")->required();
    check->add_option("--against", against, "Image that IMAGE must be a rebase of");

    auto* sizes = app.add_subcommand("sizes", "Print the image size by section");
    sizes->add_option("IMAGE", input, "Image to measure")->required();

    std::vector<std::string> copies;
    auto* volume = app.add_subcommand("fv", "Write the module's firmware volume of the XIP copies");
    volume->add_option("OUT", output, "Where to write the volume")->required();
    volume->add_option("COPY", copies, "XIP copies, ascending bases")->required();

    // On a usage error or a help request this macro returns from main with the exit code CLI11
    // chooses, so the code below sees only a complete command line.
    CLI11_PARSE(app, argc, argv);
    try {
        if (rebase->parsed()) {
            return RunRebase(input, output, base);
        }
        if (check->parsed()) {
            return RunCheck(input, against);
        }
        if (volume->parsed()) {
            return RunVolume(output, copies);
        }
        // One subcommand is certain to have been parsed, so with the other three ruled out it must
        // be sizes.
        return RunSizes(input);
    } catch (const std::exception& error) {
        // Unreadable files, malformed images and bad base values arrive here as exceptions and
        // give exit code 1, the same as faults found by a check.
        std::cerr << "boardinit-pe: " << error.what() << '\n';
        return 1;
    }
}
