/*
 * Runs engine::WriteOutputFile on real paths in a temporary folder and checks what is on disk
 * afterwards. One test walks a table: each row prepares the path and returns the file that must
 * hold the new bytes, so plain files and links share the same checks. The other covers a pipe,
 * which must stay a pipe, and a folder, which must be refused untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/base/Files.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct OutputCase {
    const char* name;
    // Prepares what stands at the path; gives the file whose bytes must be the output.
    std::function<std::string(const tests::TempDir& dir, const std::string& path)> make;
    bool link;  // the path is a symlink and stays one
};

const OutputCase kOutputs[] = {
    {"New", [](const tests::TempDir&, const std::string& path) { return path; }, false},
    {"ExistingFile",
     [](const tests::TempDir&, const std::string& path) {
         // Longer than the seven new bytes, so writing over it without truncating would leave a
         // tail that the content check catches.
         std::ofstream(path) << "an older, longer picture";
         // Differs from the 0600 expected later, so a mode kept from the old file would show.
         fs::permissions(path, fs::perms(0644));
         return path;
     },
     false},
    {"LinkToAFile",
     [](const tests::TempDir& dir, const std::string& path) {
         std::ofstream(dir.File("target")) << "old";
         // A relative target counts from the link's own folder, not from the working directory.
         fs::create_symlink("target", path);
         return dir.File("target");
     },
     true},
    {"LinkToNothingYet",
     [](const tests::TempDir& dir, const std::string& path) {
         fs::create_directory(dir.File("sub"));
         // Dangling until the write: the file has to be created at the far end, in another folder
         // than the link.
         fs::create_symlink(dir.File("sub/target"), path);
         return dir.File("sub/target");
     },
     true},
};

TEST(WriteOutputFile, RegularFilesAreReplacedWholeAndLinksFollowed) {
    for (const OutputCase& c : kOutputs) {
        SCOPED_TRACE(c.name);
        tests::TempDir dir;
        const std::string path = dir.File("out.png");
        const std::string target = c.make(dir, path);
        std::string error;
        ASSERT_TRUE(engine::WriteOutputFile(path, "picture", error)) << error;
        EXPECT_EQ(engine::ReadTextFile(target), "picture");
        EXPECT_EQ(fs::is_symlink(path), c.link);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0600));
        // Nothing left beside it.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    }
}

TEST(WriteOutputFile, APipeIsWrittenThroughAndAFolderRefused) {
    tests::TempDir dir;
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe blocks until both ends are open, so the reader needs its own thread.
    std::thread reader([&] { received = engine::ReadTextFile(pipe); });
    std::string error;
    EXPECT_TRUE(engine::WriteOutputFile(pipe, "picture", error)) << error;
    reader.join();
    EXPECT_EQ(received, "picture");
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

    fs::create_directory(dir.File("folder"));
    EXPECT_FALSE(engine::WriteOutputFile(dir.File("folder"), "picture", error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
}

}  // namespace
