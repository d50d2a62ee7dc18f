#pragma once
// Helpers shared by the tests: a temporary working directory, a headless ImGui context.
#include <gtest/gtest.h>
#include <string>

struct ImGuiContext;

namespace rvTest
{
// Changes into a fresh temporary directory for the fixture's lifetime (for code that
// reads or writes "./Data/..."), and back afterwards. The directory is removed. The data is let
// go of (ForgetData) on the way in and on the way out, so the first read inside mounts the
// archive built there and the first read after it mounts the one of the folder returned to.
class TempWorkDir
{
public:
    TempWorkDir();
    ~TempWorkDir();
    const std::string& Path() const { return _path; }
    // Writes a file below the temporary directory, creating its folders.
    void WriteFile(const std::string& relPath, const std::string& content) const;
    std::string ReadFile(const std::string& relPath) const;
    // Copies every file of the source tree's folder relDir whose name ends in ext to the same
    // place below the temporary directory.
    void CopyFromSource(const std::string& relDir, const std::string& ext) const;

private:
    std::string _path, _previous;
};

// Enters a folder for its lifetime (the data of another tree, such as the source tree's), and
// back afterwards; the data is let go of (ForgetData) on the way in and out. Entered() is false
// (and nothing changed) when the folder cannot be entered.
class EnterFolder
{
public:
    explicit EnterFolder(const std::string& path);
    ~EnterFolder();
    bool Entered() const { return !_previous.empty(); }

private:
    std::string _previous;
};

// Lets go of what was read from the data archive: the archive itself (the next read mounts the
// one of the working folder of that moment) and the fonts read from it.
void ForgetData();

// Runs every test of a binary from the state a process of its own starts in (the test
// binaries' main installs it; ctest runs each test alone, a developer runs a binary whole):
// each test starts in an empty temporary working folder with no data archive mounted
// (ForgetData), rand() seeded as at start-up, the effects' seeds taken from the clock
// (rvClockSeed), every message said once per process to be said again (rvForgetFirstTimes), no
// stop asked for, no reader of the reads or check of the loading pass installed, and the
// editor's key-time and time-unit options as they were when the
// listener was made (at start-up); afterwards the working folder it started from is entered
// again, the folder is removed and the data let go of. A test that changed the working folder
// and did not come back fails.
class FreshStateListener : public ::testing::EmptyTestEventListener
{
public:
    FreshStateListener();
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    std::string _sStart;  // the working folder of the binary
    std::string _sFolder; // the test's own
    bool _bLocalKeys, _bTimeInFrames;
};

// An ImGui context with its font atlas built and a display size, but no renderer:
// widgets can be built and their state inspected without a window.
class ImGuiHeadless
{
public:
    explicit ImGuiHeadless(float width = 1280.f, float height = 720.f);
    ~ImGuiHeadless();
    void NewFrame(float dt = 1.f / 60.f);
    void EndFrame(); // ImGui::Render(), draw data ignored

private:
    ImGuiContext* _ctx = nullptr;
};

// Path of a file in the source tree (for committed fixtures).
std::string SourcePath(const std::string& rel);
// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// A committed fixture's bytes (ReadFileBytes(SourcePath(rel))).
std::string ReadFixture(const std::string& rel);
// Links a file of the source tree (rel) into the working folder as dataPath ("Data/..."), and
// returns dataPath: effects read data files from inside Data/ only.
std::string SourceInData(const std::string& rel, const std::string& dataPath);
// How many times part occurs in text (overlaps counted): a message said once is found once.
size_t CountOf(const std::string& text, const std::string& part);
// How a file is changed under a reader that holds what it read of it, its size and modification
// time kept: rewritten in place (the same inode: only its change time tells), or written beside it
// and renamed over it (another inode).
enum class FileChange
{
    InPlaceTimeKept,
    RenamedOver
};
// Changes the file at path to hold bytes (as many as it holds) as how says, once the file system's
// clock has moved past its change time (a coarse clock would give the change the same); false when
// it cannot.
bool ChangeFile(const std::string& path, const std::string& bytes, FileChange how);
// Path in the build directory (where tests leave screenshots and reports).
std::string BinaryPath(const std::string& rel);
// Links the generated assets of the source tree (drawings, fonts, pictures, texts, models, the
// point cloud, the depth image and the music) into "Data/" of the working directory, so that a
// timeline packed there finds the files its effects read: from the archive packed there, and
// the music, which the player reads from the disk, beside it.
void LinkGeneratedAssets();
} // namespace rvTest
