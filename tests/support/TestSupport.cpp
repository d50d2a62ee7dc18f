/*
 * Test scaffolding around the working folder and the files tests read and write. TempWorkDir,
 * EnterFolder and FreshStateListener each change the process's working folder and call ForgetData
 * around the change, so the data archive and fonts are read again from the folder current at that
 * moment. FreshStateListener also resets the process-wide seeds, stop state and editor options
 * before each test. The free functions read, write, link and count over files, with source-tree
 * and build-tree paths built from the MORVANE_SOURCE_DIR and MORVANE_BINARY_DIR macros.
 */
#include "TestSupport.h"

#include "Factory/AttribDesc.h"
#include "Font/rvFontManager.h"
#include "Loader/rvDataPack.h"
#include "Sequencer/rvSequence.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvStop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rvTest
{
TempWorkDir::TempWorkDir()
{
    _previous = fs::current_path().string();
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer; on
    // failure _path stays empty, the folder is not changed and the destructor removes nothing.
    std::string tmpl = (fs::temp_directory_path() / "morvane-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made)
    {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    _path = made;
    ForgetData();
    fs::current_path(_path);
}

TempWorkDir::~TempWorkDir()
{
    ForgetData();
    fs::current_path(_previous);
    if (!_path.empty())
    {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
}

EnterFolder::EnterFolder(const std::string& path)
{
    std::error_code ec;
    const std::string previous = fs::current_path(ec).string();
    ForgetData();
    fs::current_path(path, ec);
    // _previous is set only once the change succeeded, so Entered() and the destructor read a
    // failure as an empty _previous.
    if (!ec) _previous = previous;
}

EnterFolder::~EnterFolder()
{
    if (_previous.empty()) return;
    ForgetData();
    std::error_code ec;
    fs::current_path(_previous, ec);
}

void ForgetData()
{
    rvDataPack::Unmount();
    rvFontManager::GetInstance()->ForgetFiles();
}

// The two editor options are captured once, here, when main appends the listener, and each test
// start restores them.
FreshStateListener::FreshStateListener()
    : _bLocalKeys(rvSequence::_bLocalKeys), _bTimeInFrames(AttribDesc::_bTimeInFrames)
{
}

void FreshStateListener::OnTestStart(const ::testing::TestInfo&)
{
    std::error_code ec;
    _sStart = fs::current_path(ec).string();
    std::string tmpl = (fs::temp_directory_path() / "morvane-test-XXXXXX").string();
    const char* made = mkdtemp(tmpl.data());
    // An empty _sFolder marks a failed mkdtemp: the test then runs in the binary's folder, and
    // OnTestEnd skips both the check and the removal.
    _sFolder = made ? made : "";
    ForgetData();
    if (made) fs::current_path(_sFolder, ec);
    std::srand(1);
    rvClockSeedFixed() = 0;
    rvForgetFirstTimes();
    rvStop::Reset();
    rvStop::pfnLoadingCheck = nullptr;
    rvDataPack::_pfnReport = nullptr;
    rvSequence::_bLocalKeys = _bLocalKeys;
    AttribDesc::_bTimeInFrames = _bTimeInFrames;
}

void FreshStateListener::OnTestEnd(const ::testing::TestInfo&)
{
    std::error_code ec;
    const std::string here = fs::current_path(ec).string();
    // Called before the result is printed (end events go to the last listener first).
    if (!_sFolder.empty() && here != _sFolder)
        ADD_FAILURE() << "the test left the working folder " << here << " (it started in " << _sFolder << ")";
    // The data is let go of before leaving, so nothing stays mounted from a folder that is about
    // to be removed.
    ForgetData();
    fs::current_path(_sStart, ec);
    if (!_sFolder.empty()) fs::remove_all(_sFolder, ec);
    _sFolder.clear();
}

void TempWorkDir::WriteFile(const std::string& relPath, const std::string& content) const
{
    fs::path p = fs::path(_path) / relPath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

void TempWorkDir::CopyFromSource(const std::string& relDir, const std::string& ext) const
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(SourcePath(relDir), ec))
    {
        const std::string name = e.path().filename().string();
        // A name must be strictly longer than ext and end with it: with ext ".svg", "a.svg" is
        // copied but a file named ".svg" is not.
        if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) continue;
        WriteFile(relDir + "/" + name, ReadFileBytes(e.path().string()));
    }
}

std::string TempWorkDir::ReadFile(const std::string& relPath) const
{
    return ReadFileBytes((fs::path(_path) / relPath).string());
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ReadFixture(const std::string& rel) { return ReadFileBytes(SourcePath(rel)); }

std::string SourceInData(const std::string& rel, const std::string& dataPath)
{
    std::error_code ec;
    const std::filesystem::path to(dataPath);
    if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path(), ec);
    // Any existing entry at dataPath is removed first because create_symlink fails when the link
    // path exists; every error is ignored and dataPath is returned regardless.
    std::filesystem::remove(to, ec);
    std::filesystem::create_symlink(SourcePath(rel), to, ec);
    return dataPath;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Searching resumes one character after each match, so overlaps count: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool ChangeFile(const std::string& path, const std::string& bytes, FileChange how)
{
    struct stat was = {}, probe = {};
    // Only a file already holding exactly bytes.size() bytes is changed, so the file's size alone
    // cannot tell the new contents from the old.
    if (stat(path.c_str(), &was) != 0 || uint64_t(was.st_size) != bytes.size()) return false;
    const auto after = [](const timespec& a, const timespec& b)
    { return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec; };
    const std::string sBeside = path + ".new";
    // Rewrites the file beside the target until its change time is later than the original's,
    // sleeping 1 ms between tries, for at most 1000 tries.
    for (int i = 0; i < 1000; ++i)
    {
        std::ofstream(sBeside, std::ios::binary) << bytes;
        if (stat(sBeside.c_str(), &probe) != 0) return false;
        if (after(probe.st_ctim, was.st_ctim)) break;
        usleep(1000);
    }
    // For RenamedOver the times are set on the beside file before it replaces path; in place, path
    // itself gets them back.
    const std::string sTarget = how == FileChange::RenamedOver ? sBeside : path;
    if (how == FileChange::InPlaceTimeKept)
    {
        unlink(sBeside.c_str());
        std::ofstream(path, std::ios::binary | std::ios::in) << bytes; // one inode
    }
    // utimensat takes the access time and then the modification time; giving back the originals
    // leaves the change time as the only trace.
    const timespec times[2] = {was.st_atim, was.st_mtim};
    if (utimensat(AT_FDCWD, sTarget.c_str(), times, 0) != 0) return false;
    return how == FileChange::InPlaceTimeKept || rename(sBeside.c_str(), path.c_str()) == 0;
}

std::string SourcePath(const std::string& rel) { return std::string(MORVANE_SOURCE_DIR) + "/" + rel; }
std::string BinaryPath(const std::string& rel) { return std::string(MORVANE_BINARY_DIR) + "/" + rel; }

void LinkGeneratedAssets()
{
    std::filesystem::create_directories("Data");
    for (const char* rel :
         {"svg", "Font", "img", "txt", "meshes", "filtered.data", "depth.data", "fxAnimation.vscene", "Audio"})
    {
        const std::string source = SourcePath(std::string("Data/") + rel);
        const std::string link = std::string("Data/") + rel;
        // A missing source is skipped, and so is a link already present, so repeated calls add
        // nothing.
        if (!std::filesystem::exists(source) || std::filesystem::exists(link)) continue;
        if (std::filesystem::is_directory(source))
            std::filesystem::create_directory_symlink(source, link);
        else
            std::filesystem::create_symlink(source, link);
    }
}
} // namespace rvTest
