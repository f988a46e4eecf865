// The settings store heals: files gone or replaced while the game runs, things that are not files in
// their places, and power lost at any step of a save.
#include "platform/data/SettingsStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "SettingsFolder.h"
#include "platform/core/Debug.h"
#include "support/Platform.h"

namespace {

using engine::SettingsFileKind;
using engine::SettingsFileOps;
using engine::SettingsStore;
using namespace settings_test;

class SettingsHealTest : public SettingsFolderTest {
protected:
    // Saves `first` and then `second` under `key`, so both files exist and the current one holds `second`.
    void SaveTwice(const char* key, int first, int second) {
        SettingsStore s(folder());
        s.SetInt(key, first);
        s.Save();
        s.SetInt(key, second);
        s.Save();
    }
    size_t Count(engine::LogType type, const std::string& text) const {
        size_t n = 0;
        for (auto& l : log->lines) n += l.type == type && l.message.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(SettingsHealTest, CurrentFileDeletedWhileRunningIsWrittenAfreshWithOneWarning) {
    TROOPLINE_SKIP_ON_WEB("no hard links in emscripten's file system: the generation pair comes back a save later");
    SettingsStore s(folder());
    s.SetInt("CurrentGold", 100);
    s.Save();
    s.SetInt("CurrentGold", 200);
    s.Save();  // current 200, previous 100
    fs::remove(current());
    for (int gold = 300; gold <= 600; gold += 100) {
        s.SetInt("CurrentGold", gold);
        s.Save();
    }
    EXPECT_EQ(Count(engine::LogType::Warning, "has gone; writing it afresh"), 1u);
    EXPECT_EQ(Count(engine::LogType::Error, "could not save"), 0u);
    EXPECT_EQ(SettingsStore(folder()).GetInt("CurrentGold"), 600);

    // Both files gone: the next save writes a fresh pair.
    fs::remove(current());
    fs::remove(previous());
    s.SetInt("CurrentGold", 700);
    s.Save();
    ASSERT_TRUE(fs::is_regular_file(previous()));
    EXPECT_EQ(ReadText(previous()), ReadText(current()));
    fs::remove(current());
    SettingsStore fallback(folder());
    EXPECT_EQ(fallback.GetInt("CurrentGold"), 700) << fallback.loadReport();
}

TEST_F(SettingsHealTest, ThingsThatAreNotFilesInTheStorePlacesAreSetAside) {
    SaveTwice("CurrentLevel", 2, 3);
    for (const char* name : {"settings.prev.json", "settings.tmp", "settings.prev.tmp"}) {
        SCOPED_TRACE(name);
        log->Clear();
        SettingsStore s(folder());
        // Made while the game runs: a folder with something in it, which a rename cannot replace.
        fs::remove(dir.path / name);
        fs::create_directories(dir.path / name / "inside");
        s.SetInt("CurrentLevel", s.GetInt("CurrentLevel") + 1);
        s.Save();
        EXPECT_EQ(Count(engine::LogType::Error, "could not save"), 0u);
        EXPECT_EQ(Count(engine::LogType::Error, std::string(name) + " is not a regular file; moved it aside to "), 1u);
        EXPECT_TRUE(fs::is_directory(dir.path / (std::string(name) + ".set-aside") / "inside")) << "nothing is lost";
        fs::remove_all(dir.path / (std::string(name) + ".set-aside"));
    }
    EXPECT_EQ(SettingsStore(folder()).GetInt("CurrentLevel"), 6);
}

TEST_F(SettingsHealTest, StartUpNeverBlocksOnAFifoOrFolderInPlaceOfTheCurrentFile) {
    TROOPLINE_SKIP_ON_WEB("no FIFOs in emscripten's file system");
    SaveTwice("CurrentGold", 10, 20);
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        std::optional<int> gold;  // what start-up comes back with
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, 10},
        {"folder", [](const fs::path& p) { fs::create_directories(p / "x"); }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        fs::path saved = dir.path / "saved.json";
        fs::copy_file(current(), saved, fs::copy_options::overwrite_existing);
        fs::remove(current());
        c.make(current());
        {
            SettingsStore s(folder());  // a blocking open of the FIFO would hang here
            EXPECT_EQ(s.GetInt("CurrentGold", -1), *c.gold) << "the good previous generation";
            EXPECT_EQ(Count(engine::LogType::Error, "settings.json is not a regular file; moved it aside to "), 1u);
            s.SetInt("CurrentGold", 30);
            s.Save();
            EXPECT_EQ(Count(engine::LogType::Error, "could not save"), 0u);
        }
        EXPECT_EQ(SettingsStore(folder()).GetInt("CurrentGold"), 30);
        fs::remove_all(dir.path / "settings.json.set-aside");
        fs::copy_file(saved, current(), fs::copy_options::overwrite_existing);
    }
    // Both places taken and nothing good left: defaults.
    fs::remove(current());
    fs::remove(previous());
    ASSERT_EQ(::mkfifo(current().c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(previous().c_str(), 0644), 0);
    SettingsStore s(folder());
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(fs::exists(dir.path / "settings.json.set-aside"));
    EXPECT_TRUE(fs::exists(dir.path / "settings.prev.json.set-aside"));
}

// Root reads a mode-000 file all the same, so the store's own read fails here as a permission would.
TEST_F(SettingsHealTest, AnUnreadableFileIsKeptAsideAndNeverWrittenOver) {
    const struct {
        const char* name;
        bool currentUnreadable, previousUnreadable, previousThere;
        int loadedGold;  // 0: started empty
    } cases[] = {
        {"current unreadable, previous good", true, false, true, 100},
        {"both unreadable", true, true, true, 0},
        {"current unreadable, no previous", true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        SaveTwice("CurrentGold", 100, 200);
        if (!c.previousThere) fs::remove(previous());
        const std::string curText = ReadText(current());
        const std::string prevText = c.previousThere ? ReadText(previous()) : std::string();
        SettingsFileOps denied = SettingsFileOps::Posix();
        const std::string cur = current().string(), prev = previous().string();
        denied.read = [=, posix = denied.read](const std::string& path, std::string& out, size_t max) {
            if ((path == cur && c.currentUnreadable) || (path == prev && c.previousUnreadable)) return errno = EACCES, -1;
            return posix(path, out, max);
        };
        log->lines.clear();
        {
            SettingsStore s(folder(), denied);
            EXPECT_EQ(s.GetInt("CurrentGold"), c.loadedGold) << s.loadReport();
            EXPECT_NE(s.loadReport().find("cannot be read (Permission denied)"), std::string::npos) << s.loadReport();
            EXPECT_NE(s.loadReport().find("the unreadable file is kept as " + cur + ".unreadable"), std::string::npos)
                << s.loadReport();
            EXPECT_EQ(Count(c.loadedGold ? engine::LogType::Warning : engine::LogType::Error, s.loadReport()), 1u);
            s.SetInt("CurrentGold", 300);
            s.Save();
            s.SetInt("CurrentGold", 400);
            s.Save();
        }
        EXPECT_EQ(ReadText(cur + ".unreadable"), curText) << "the first saves did not write over it";
        if (c.previousUnreadable) {
            EXPECT_EQ(ReadText(prev + ".unreadable"), prevText);
        }
        EXPECT_EQ(SettingsStore(folder()).GetInt("CurrentGold"), 400);
    }
}

TEST_F(SettingsHealTest, ARepeatedFailureIsLoggedOnceUntilASaveSucceeds) {
    SettingsStore s(folder());
    SettingsFileOps full = SettingsFileOps::Posix();
    full.write = [](int, const char*, size_t) -> ssize_t { return errno = ENOSPC, -1; };
    s.SetFileOps(full);
    for (int i = 0; i < 50; ++i) {
        s.SetInt("frame", i);
        s.Save();
    }
    EXPECT_EQ(Count(engine::LogType::Error, "write failed (No space left on device)"), 1u);
    s.SetFileOps(SettingsFileOps::Posix());
    s.Save();
    EXPECT_EQ(SettingsStore(folder()).GetInt("frame"), 49);
    s.SetFileOps(full);
    s.SetInt("frame", 50);
    s.Save();
    EXPECT_EQ(Count(engine::LogType::Error, "write failed"), 2u) << "a new failure after a success is said again";
}

// ---- power loss ------------------------------------------------------------------------------

// A disk that keeps only what was made durable: file data survives a power loss once fsynced, and
// the folder's entries once the folder is fsynced. Every mutating call is one step; the power goes
// at a chosen step, and from then on every call fails.
class PowerLossDisk {
public:
    SettingsFileOps Ops() {
        SettingsFileOps o;
        o.kind = [this](const std::string& p) { return dir_.count(p) ? SettingsFileKind::Regular : SettingsFileKind::Missing; };
        o.read = [this](const std::string& p, std::string& out, size_t) {
            if (off_) return errno = EIO, -1;
            auto it = dir_.find(p);
            if (it == dir_.end()) return errno = ENOENT, -1;
            out = inodes_[it->second].data;
            return 0;
        };
        o.open = [this](const std::string& p) {
            if (!Step()) return -1;
            auto it = dir_.find(p);
            int ino = it != dir_.end() ? it->second : NewInode();
            dir_[p] = ino;
            inodes_[ino].data.clear();
            fds_[++lastFd_] = ino;
            return lastFd_;
        };
        o.write = [this](int fd, const char* d, size_t n) -> ssize_t {
            if (!Step()) return -1;
            inodes_[fds_.at(fd)].data.append(d, n);
            return (ssize_t)n;
        };
        o.fsync = [this](int fd) {
            if (!Step()) return -1;
            Inode& i = inodes_[fds_.at(fd)];
            i.durable = i.data;
            return 0;
        };
        o.close = [this](int fd) {
            fds_.erase(fd);
            return Step() ? 0 : -1;
        };
        o.link = [this](const std::string& a, const std::string& b) {
            if (!Step()) return -1;
            if (!dir_.count(a)) return errno = ENOENT, -1;
            if (dir_.count(b)) return errno = EEXIST, -1;
            dir_[b] = dir_[a];
            return 0;
        };
        o.rename = [this](const std::string& a, const std::string& b) {
            if (!Step()) return -1;
            if (!dir_.count(a)) return errno = ENOENT, -1;
            int ino = dir_[a];
            dir_.erase(a);
            dir_[b] = ino;
            return 0;
        };
        o.unlink = [this](const std::string& p) {
            if (!Step()) return -1;
            return dir_.erase(p) ? 0 : (errno = ENOENT, -1);
        };
        o.dirfsync = [this](const std::string&) {
            if (!Step()) return -1;
            durableDir_ = dir_;
            return 0;
        };
        return o;
    }

    // The power goes when `steps` more mutating calls have been made (-1: never).
    void FailAfter(int steps) { budget_ = steps; }
    int steps() const { return steps_; }
    // The machine restarts: what was not durable is gone.
    void PowerLoss() {
        dir_ = durableDir_;
        for (auto& [_, i] : inodes_) i.data = i.durable;
        fds_.clear();
        off_ = false;
        budget_ = -1;
    }
    // A file deleted from outside, and the deletion reached the disk.
    void RemoveDurably(const std::string& p) {
        dir_.erase(p);
        durableDir_.erase(p);
    }

private:
    struct Inode {
        std::string data, durable;
    };
    bool Step() {
        if (off_ || budget_ == 0) {
            off_ = true;
            errno = EIO;
            return false;
        }
        if (budget_ > 0) --budget_;
        ++steps_;
        return true;
    }
    int NewInode() {
        inodes_[++lastInode_];
        return lastInode_;
    }
    std::map<std::string, int> dir_, durableDir_;
    std::map<int, Inode> inodes_;
    std::map<int, int> fds_;
    int lastInode_ = 0, lastFd_ = 2, budget_ = -1, steps_ = 0;
    bool off_ = false;
};

SettingsStore::Values Gold(int g) { return {{"CurrentGold", g}, {"CurrentLevel", g / 100}}; }

void Put(SettingsStore& s, int g) {
    s.SetInt("CurrentGold", g);
    s.SetInt("CurrentLevel", g / 100);
}

TEST_F(SettingsHealTest, PowerLostAtEveryStepOfASaveRecoversTheOldOrTheNewState) {
    struct Scenario {
        const char* what;
        bool currentGone;  // the current file was deleted (and that reached the disk) before the save
        int oldGold;       // what a reload gives before the save
    };
    const Scenario scenarios[] = {
        {"steady save", false, 200},
        {"save after the current file has gone", true, 100},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.what);
        // Two saved generations; the save under test then writes 300 and loses power after `lossAt`
        // of its steps (-1: never, to count them).
        auto run = [&](int lossAt, int& saveSteps) {
            PowerLossDisk disk;
            {
                SettingsStore s(folder(), disk.Ops());
                Put(s, 100);
                s.Save();
                Put(s, 200);
                s.Save();
            }
            if (sc.currentGone) disk.RemoveDurably(SettingsStore(folder(), disk.Ops()).CurrentPath());
            EXPECT_EQ(SettingsStore(folder(), disk.Ops()).values(), Gold(sc.oldGold));
            {
                SettingsStore s(folder(), disk.Ops());
                Put(s, 300);
                const int before = disk.steps();
                disk.FailAfter(lossAt);
                s.Save();
                saveSteps = disk.steps() - before;
            }
            disk.PowerLoss();
            SettingsStore after(folder(), disk.Ops());
            const SettingsStore::Values v = after.values();
            EXPECT_TRUE(v == Gold(sc.oldGold) || v == Gold(300))
                << "lossAt " << lossAt << ": " << after.loadReport() << " gold " << after.GetInt("CurrentGold", -1);
            // After the loss saving goes on, and the next start has the newest state.
            Put(after, 400);
            after.Save();
            EXPECT_EQ(SettingsStore(folder(), disk.Ops()).values(), Gold(400)) << "lossAt " << lossAt;
            return v == Gold(300);
        };
        int steps = 0;
        ASSERT_TRUE(run(-1, steps));
        ASSERT_GT(steps, 5) << "open, write, fsync, close, renames, folder fsync";
        for (int lossAt = 0; lossAt <= steps; ++lossAt) {
            int done = 0;
            bool isNew = run(lossAt, done);
            // Nothing is durable before the folder fsync, the last step; once it is done, all is.
            EXPECT_EQ(isNew, lossAt == steps) << "lossAt " << lossAt;
        }
    }
}

}  // namespace
