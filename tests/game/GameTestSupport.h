#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"

namespace korvane_test {

// A running engine with a fresh preference store in a temporary folder.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("korvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dataDir_);
        engine::Application::SetPersistentDataPath(dataDir_);
        engine::Preferences::Open(dataDir_);
        engine::Application::SetIsPlaying(true);
    }
    void TearDown() override {
        engine::Application::SetIsPlaying(false);
        engine::Preferences::Close();
        std::filesystem::remove_all(dataDir_);
    }
    // Closes and reopens the store, as a new run would.
    void Reopen() {
        engine::Preferences::Close();
        engine::Preferences::Open(dataDir_);
    }
    const std::filesystem::path& DataDir() const { return dataDir_; }

    engine::Engine engine;

private:
    std::filesystem::path dataDir_;
    static inline int counter_ = 0;
};

}  // namespace korvane_test
