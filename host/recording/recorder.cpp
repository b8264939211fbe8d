#include "host/recording/recorder.hpp"

#include <memory>
#include <mutex>

#include "host/output/process.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace recording {

namespace {

using virtual_pc::Machine;
using virtual_pc::Service;

// The intro keeps its state where a DOS program keeps it, in variables of
// its own, not in the machine: a process runs one intro at a time, so a
// recording on another thread (phosphor-make's link preview beside its GIF)
// waits for the one before it to end.
std::mutex one_intro_at_a_time;

// The intro runs between the machine's setjmp and the longjmp of
// terminate_process, so nothing may be thrown out of these callbacks: a
// failure is kept, and Esc at the next poll lets the intro shut down as it
// would on a real keyboard.
class FrameTap final : public virtual_pc::Observer {
   public:
    FrameTap(Machine& machine, const FrameRange& range, const std::vector<KeyChange>& keys,
             FrameWriter& writer, const Progress& progress)
        : machine_(machine), range_(range), keys_(keys), writer_(writer), progress_(progress) {}

    void called(Service service, std::uint32_t, bool) override {
        if (service != Service::copy_to_video_memory) return;
        ++result_.last_frame;
        const std::uint64_t frame = result_.last_frame;
        // Frames before the range can take seconds: a signal to stop is
        // looked for at every one.
        if (!stopping_ && output::termination_signal() != 0) fail("interrupted by a signal");
        // Every frame: the bar itself decides how often it is drawn.
        if (progress_) {
            try {
                progress_(frame);
            } catch (...) {
            }
        }
        if (frame < range_.first || stopping_) return;
        try {
            writer_.frame(frame, machine_.video_memory(), machine_.dac());
            ++result_.recorded;
        } catch (const std::exception& error) {
            fail(error.what());
        } catch (...) {
            fail("unknown failure");
        }
    }

    void before_keyboard_read(std::uint64_t) override {
        // The poll ending the frame just presented.
        const std::uint64_t frame = result_.last_frame;
        while (next_key_ < keys_.size() && keys_[next_key_].frame <= frame) {
            wire_ = keys_[next_key_].code;
            ++next_key_;
        }
        const bool esc = wire_ == platform::pc::esc_make_code;
        if (esc && frame < range_.last && !stopping_) result_.ended_by_keys = true;
        if (stopping_ || frame >= range_.last) wire_ = platform::pc::esc_make_code;
        // The program read the port at the last poll and nothing else was
        // sent since, so the byte sent now is what this poll reads.
        if (machine_.keyboard_latch() != wire_) machine_.receive_scan_code(wire_);
    }

    Recording result() const { return result_; }

   private:
    void fail(const char* what) {
        stopping_ = true;
        try {
            result_.error = what;
        } catch (...) {
            result_.error.clear();
        }
        if (result_.error.empty()) result_.error = "failure";
    }

    Machine& machine_;
    FrameRange range_;
    const std::vector<KeyChange>& keys_;
    FrameWriter& writer_;
    const Progress& progress_;
    std::size_t next_key_ = 0;
    // The byte this poll is to read: Enter's release until a key changes it.
    std::uint8_t wire_ = enter_release_code;
    bool stopping_ = false;
    Recording result_;
};

}  // namespace

Recording record(const FrameRange& range, const std::vector<KeyChange>& keys, FrameWriter& writer,
                 const Progress& progress, const assets::Tables* advert) {
    const std::lock_guard<std::mutex> only_run(one_intro_at_a_time);
    // The machine holds all of conventional memory; keep it off the stack.
    auto machine = std::make_unique<Machine>();
    FrameTap tap(*machine, range, keys, writer, progress);
    machine->set_observer(&tap);
    if (advert) {
        virtual_pc::run_intro(*machine, *advert);
    } else {
        virtual_pc::run_intro(*machine);
    }
    machine->set_observer(nullptr);
    return tap.result();
}

}  // namespace recording
