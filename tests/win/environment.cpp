// At the end of the run: end what the run started under Wine and remove
// its temporary prefix.
#include <gtest/gtest.h>

#include "wine.hpp"

namespace {

class WineRun : public ::testing::Environment {
public:
    void TearDown() override {
        const auto& wine = vt::wine::Wine::get();
        wine.end_all();
        wine.remove();
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WineRun);

}  // namespace
