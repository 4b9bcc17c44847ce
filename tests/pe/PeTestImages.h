// The two known-good images the PE tests corrupt and rebase: the synthetic one, whose every byte
// is known, and the fixture module straight from lld-link with the image build's flags.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum class GoodImage { Synthetic, LldFixture };

std::vector<uint8_t> LoadGoodImage(GoodImage which);
std::string GoodImageName(GoodImage which);
inline void PrintTo(GoodImage which, std::ostream* out) {
    *out << GoodImageName(which);
}
