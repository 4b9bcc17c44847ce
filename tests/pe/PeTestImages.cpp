/*
 * Builds the synthetic image in memory or reads the fixture module from its build-time path, and
 * names each for test output.
 */
#include "pe/PeTestImages.h"

#include "PeImage.h"
#include "pe/SyntheticImage.h"

std::vector<uint8_t> LoadGoodImage(GoodImage which) {
    return which == GoodImage::Synthetic ? synthetic::BuildImage()
                                         : pe::ReadFileBytes(PE_FIXTURE_IMAGE);
}

std::string GoodImageName(GoodImage which) {
    return which == GoodImage::Synthetic ? "Synthetic" : "LldFixture";
}
