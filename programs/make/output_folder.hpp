// A folder that appears whole or not at all: its files are written into a
// temporary folder beside it, on the same file system, flushed to the disk
// and renamed into place at the end. Destroyed without a commit, or ended
// by SIGINT, SIGTERM or SIGHUP while it lives, it leaves nothing behind.
//
// Every folder made carries a mark, mark_name, which lists what was written
// into it. Only a folder with that mark, holding nothing but the files and
// folders it lists, each file as it was written, is ever replaced: whatever
// else a user keeps or changes, and whatever another file system brings
// in, is never removed.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/arguments/fault.hpp"

namespace make {

// The file system's failures while the folder is made are
// arguments::failure; a folder that is not phosphor-make's to replace is
// refused (arguments::placed_refusal, its line beginning with --out and the
// folder) and nothing was touched.

// The mark's file, in the folder's top; its first line is mark_heading,
// then one line for each folder written, with a '/' after it, and for each
// file its CRC-32 (8 hex digits), its size and its name:
// "89ABCDEF 1234 web/page.js".
inline constexpr const char* mark_name = ".phosphor-make";
inline constexpr const char* mark_heading =
    "# phosphor-make made this folder of the files below; --force replaces it while it holds no other";

// Refuses, unless `target`, if it exists, is a folder that
// phosphor-make made and may replace: a folder (not a link) with the mark,
// holding only what the mark lists, each file as it was written (no link,
// no other file system mounted anywhere in it), not a mount point, not the root, the current folder, the
// home folder or one that holds any of them, and holding none of `inputs`
// (the files the run reads). Fails when its files could not
// all be removed (a folder that cannot be written, a file that may not be
// changed), so that a replacement never stops halfway.
void check_replaceable(const std::string& target, const std::vector<std::string>& inputs);

// Holds back, in the thread that makes it, the signals an output folder
// takes over (SIGINT, SIGTERM and SIGHUP) for its lifetime. A thread
// started meanwhile holds them back for good, and so never runs the
// folder's handler while the folder's own thread is between making a file
// and noting it.
class HeldSignals {
   public:
    HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals();

   private:
    sigset_t old_;
};

class OutputFolder {
   public:
    // Makes the temporary folder beside `target` (named .TARGET.XXXXXX, the
    // name cut to fit) and takes over the three signals until the commit.
    // One at a time in a process; fails as the file system does.
    explicit OutputFolder(std::string target);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // `relative` names a path inside the folder; folders before files in them.
    void make_folder(const std::string& relative);
    // Writes the whole file and starts it on its way to the disk; commit
    // waits until it is there.
    void write(const std::string& relative, const void* data, std::size_t size);

    // Writes the mark and puts the folder in place. An existing target is
    // refused unless `replace`, and then only as check_replaceable allows;
    // the two are exchanged in one step where the file system can (else
    // the old one is renamed away first) and the old one's listed files
    // are removed. Should one of them not go, the old folder is put back
    // with what is left of it and the new one removed (a failure). The
    // signals are held back while this runs.
    void commit(bool replace, const std::vector<std::string>& inputs = {});

    const std::string& temporary() const { return temporary_; }

   private:
    // Waits until every file written is on the disk, closing each; fails
    // as the first that cannot be flushed.
    void flush_files();
    void close_files();

    // A file written whose flush commit waits for.
    struct Unflushed {
        int fd;
        std::string path;
    };

    std::string target_;
    std::string temporary_;
    std::vector<std::string> written_;  // the mark's lines
    std::vector<Unflushed> unflushed_;
    bool committed_ = false;
};

}  // namespace make
