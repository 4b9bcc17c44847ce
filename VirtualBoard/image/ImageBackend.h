// The image backend: the module's real XIP image runs in the Unicorn CPU emulator on the board's
// bus. Its flash is mapped read-only at the image's base; the guest's stack is the RAM region
// the board maps under CAR_STACK_REGION (MemoryMap.h); board services are emulator exits.
#pragma once

#include "bus/Bus.h"
#include "guest/Guest.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vboard {

struct ImageGuestOptions {
    // Where board-service entries live: code no one else uses, away from the board's RAM.
    uint32_t servicesBase = 0xFEFF0000;
    uint32_t servicesSize = 0x00010000;
    // Unmapped pages below the stack, so a stack that outgrows it faults at once.
    uint32_t stackGuardSize = 0x00010000;
    // Instructions one board call into the guest may run itself (its nested calls have their
    // own) without a hardware access before it counts as a loop the board never releases.
    uint64_t instructionBudget = 200'000'000;
};

// Loads the PE32 image at `xipImagePath`, which must be linked or rebased for `base`, with the
// symbols of `mapPath` (lld-link /map of the linked image). Maps every range `bus` decodes.
// Throws std::runtime_error when a file cannot be read or is not such an image.
std::unique_ptr<Guest> MakeImageGuest(Bus& bus, const std::string& xipImagePath, uint32_t base,
                                      const std::string& mapPath,
                                      const ImageGuestOptions& options = {});

// The flash addresses of the module's two XIP copies.
inline constexpr uint32_t MODULE_XIP_BASES[] = {0xFFD1A920, 0xFFF2D920};

// The module's XIP copy for `base` as the image build leaves it in `imageDir`:
// BoardInitPei-<BASE>.efi with the symbols of BoardInitPei.map.
std::unique_ptr<Guest> MakeModuleImageGuest(Bus& bus, const std::string& imageDir,
                                            uint32_t base = MODULE_XIP_BASES[0],
                                            const ImageGuestOptions& options = {});

// The module as the foundation finds it in a firmware volume lying at MODULE_VOLUME_BASE: the
// foundation's own volume, file and section search (foundation/FirmwareVolumeSearch.h, through
// FindPeimImages) finds the PEIM file whose PE32 image lies at `base`, and that image runs in
// place, with the symbols of imageDir's BoardInitPei.map. Throws std::runtime_error when the
// search finds no such image: the file is no volume, its header or a file's checksum or state is
// wrong on the way, or no image lies there (the message says what a reader finds wrong).
std::unique_ptr<Guest> MakeVolumeImageGuest(Bus& bus, const std::string& volumePath,
                                            const std::string& imageDir,
                                            uint32_t base = MODULE_XIP_BASES[0],
                                            const ImageGuestOptions& options = {});

class ImageGuest;

// The module's image guests of one process, one per XIP base, each kept with its emulator for
// the next boot: restarting a guest (ImageGuest::Restart) costs a fraction of building one,
// which maps and later unmaps the configuration and sideband windows page by page and
// translates the module's code again. A boot on a restarted guest is the boot a new guest gives.
class ModuleImageGuests {
public:
    explicit ModuleImageGuests(std::string imageDir, const ImageGuestOptions& options = {});
    ~ModuleImageGuests();
    ModuleImageGuests(const ModuleImageGuests&) = delete;
    ModuleImageGuests& operator=(const ModuleImageGuests&) = delete;

    // The guest for `base`, made ready for a new boot on `bus`: the kept one restarted, or a
    // new one when there is none yet or `bus` decodes other memory than the one it was built
    // on. It stays valid until the next call for the same base.
    Guest& For(Bus& bus, uint32_t base = MODULE_XIP_BASES[0]);
    // How many of the guests For handed out were restarted rather than new.
    uint64_t Restarts() const { return restarts_; }

private:
    std::string imageDir_;
    ImageGuestOptions options_;
    std::map<uint32_t, std::unique_ptr<ImageGuest>> guests_;
    uint64_t restarts_ = 0;
};

} // namespace vboard
