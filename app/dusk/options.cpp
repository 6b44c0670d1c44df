/*
 * Turns the command line into Options in two stages. One pass over the arguments stores each value
 * after checking it alone; the checks on combinations come afterwards, because options may be
 * given in any order. Defaults that depend on other options are filled in between those later
 * checks, so their order matters. The first problem stops the parsing with a message and leaves
 * the options partly filled, so they are only fit for use after a true result.
 */
#include "app/dusk/options.h"

#include <charconv>
#include <string_view>

namespace dusk::app {

namespace {

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12abc" parses 12 but fails the end check. Empty text and values too big for T fail through the
// error code. On the trailing-text failure `out` has already been written.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Accept "--name=value" as well as "--name value".
    std::string_view value;
    bool inlineValue = false;
    // Only the first '=' splits, so "--data-dir=a=b" gives the value "a=b".
    if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    // An inline value is already in place, even when empty, so options that need text check for
    // that themselves. Otherwise the next argument is consumed whatever it looks like: "--frames
    // --headless" takes "--headless" as the number and fails there.
    auto takeValue = [&](std::string_view name) -> bool {
      if (inlineValue) return true;
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--autoplay" || arg == "--no-autoplay") {
      out.autoplay = arg == "--autoplay";
    } else if (arg == "--houses") {
      if (!takeValue(arg)) return false;
      if (!ParseNumber(value, out.houses) || out.houses < 1 || out.houses > 10000) {
        error = "--houses needs a whole number of houses from 1 to 10000, not '" +
                std::string(value) + "'";
        return false;
      }
    } else if (arg == "--frames") {
      if (!takeValue(arg)) return false;
      // Negative counts are refused, which keeps -1 free to mean that no count was given.
      if (!ParseNumber(value, out.frames) || out.frames < 0) {
        error = "--frames needs a whole number of frames, not '" + std::string(value) + "'";
        return false;
      }
    } else if (arg == "--seed") {
      if (!takeValue(arg)) return false;
      // The seed is unsigned, so a minus sign already fails in the parsing.
      if (!ParseNumber(value, out.seed)) {
        error = "--seed needs a whole non-negative number, not '" + std::string(value) + "'";
        return false;
      }
      // Tells a typed "--seed 1" from the default, which has the same value.
      out.seedGiven = true;
    } else if (arg == "--data-dir") {
      if (!takeValue(arg)) return false;
      // "--data-dir=" arrives here as an empty value; stored, it would look as if the option had
      // not been given.
      if (value.empty()) {
        error = "--data-dir needs a folder";
        return false;
      }
      out.dataDir = std::string(value);
    } else if (arg == "--record" || arg == "--replay") {
      if (!takeValue(arg)) return false;
      if (value.empty()) {
        error = std::string(arg) + " needs a file";
        return false;
      }
      (arg == "--record" ? out.record : out.replay) = std::string(value);
    } else if (arg == "--screenshot" || arg == "--scene") {
      if (!takeValue(arg)) return false;
      if (value.empty()) {
        error = std::string(arg) + " needs a file";
        return false;
      }
      (arg == "--screenshot" ? out.screenshot : out.scene) = std::string(value);
    } else if (arg == "--remote-config") {
      if (!takeValue(arg)) return false;
      if (!value.starts_with("http://") && !value.starts_with("https://")) {
        error = "--remote-config needs an address starting with http:// or https://";
        return false;
      }
      out.remoteConfigUrl = std::string(value);
    } else if (arg == "--width" || arg == "--height") {
      if (!takeValue(arg)) return false;
      int& size = arg == "--width" ? out.width : out.height;
      // Past this no GPU the game runs on can make the picture.
      if (!ParseNumber(value, size) || size < 1 || size > 8192) {
        error = std::string(arg) + " needs a whole number of pixels from 1 to 8192, not '" +
                std::string(value) + "'";
        return false;
      }
      out.sizeGiven = true;
    } else if (arg == "--house" || arg == "--wave") {
      if (!takeValue(arg)) return false;
      int& number = arg == "--house" ? out.shot.house : out.shot.wave;
      if (!ParseNumber(value, number) || number < 1 || number > 10000) {
        error = std::string(arg) + " needs a whole number from 1, not '" + std::string(value) + "'";
        return false;
      }
    } else if (arg == "--phase") {
      if (!takeValue(arg)) return false;
      if (value == "deploy") {
        out.shot.phase = ShotPhase::Deploy;
      } else if (value == "hunt") {
        out.shot.phase = ShotPhase::Hunt;
      } else {
        error = "--phase is deploy or hunt, not '" + std::string(value) + "'";
        return false;
      }
    } else if (arg == "--seconds") {
      if (!takeValue(arg)) return false;
      double seconds = -1;
      // Written as !(seconds >= 0) because from_chars accepts "nan", and a plain seconds < 0 would
      // let it through. Infinity fails the upper limit.
      if (!ParseNumber(value, seconds) || !(seconds >= 0) || seconds > kHouseShotTimeout) {
        error = "--seconds needs a number of seconds from 0 to 300, not '" + std::string(value) +
                "'";
        return false;
      }
      out.shot.seconds = seconds;
    } else {
      // Uses argv[i] rather than arg, which has lost its "=value" part, so the message shows what
      // was typed.
      error = "unknown option '" + std::string(argv[i]) + "'";
      return false;
    }
  }
  // A moment of a house only means something for a picture of it.
  const bool shotOptions = out.shot.house > 0 || out.shot.phase != ShotPhase::None ||
                           out.shot.seconds >= 0 || out.shot.wave != 1;
  if (shotOptions && out.screenshot.empty()) {
    error = "--house, --wave, --phase and --seconds go with --screenshot";
    return false;
  }
  if (shotOptions && out.shot.house == 0) {
    error = "--wave, --phase and --seconds need --house";
    return false;
  }
  // Left at None, the phase would match any state of the house, and the picture could come before
  // the deployment.
  if (out.shot.house > 0 && out.shot.phase == ShotPhase::None) out.shot.phase = ShotPhase::Deploy;
  if (out.houses > 0 && !out.screenshot.empty()) {
    error = "--houses plays houses through; it does not go with --screenshot";
    return false;
  }
  if (!out.record.empty() && !out.replay.empty()) {
    error = "--record and --replay do not go together";
    return false;
  }
  // A recording holds what came from the person and the clock; a picture's own moment, an
  // extra scene or a remote server's answers are not in it, so such runs could not replay.
  if (!out.record.empty() || !out.replay.empty()) {
    // At most one of the two is set here, since the check above refused both together.
    const char* which = out.record.empty() ? "--replay" : "--record";
    if (!out.screenshot.empty() || !out.scene.empty() || !out.remoteConfigUrl.empty()) {
      error = std::string(which) + " does not go with --screenshot, --scene or --remote-config";
      return false;
    }
  }
  if (!out.replay.empty()) {
    // An unset autoplay counts as false here, so only an explicit --autoplay is refused;
    // --no-autoplay agrees with a replay and passes.
    if (out.houses > 0 || out.frames >= 0 || out.sizeGiven || out.autoplay.value_or(false)) {
      error =
          "--replay takes the houses, frames and screen from the recording and plays "
          "without the built-in player: leave out --houses, --frames, --width, --height and "
          "--autoplay";
      return false;
    }
    // A replay runs headless; nobody but the recording plays.
    out.headless = true;
    // Must be explicit: left unset, headless without a screenshot would make AutoplayOn answer
    // true, and the built-in player would play over the recording.
    out.autoplay = false;
  }
  // Comes after the replay block so that it sees the final headless and autoplay values.
  // "--headless --houses 3" passes, while "--houses 3" alone fails because a windowed run is not
  // played by default.
  if (out.houses > 0 && !AutoplayOn(out)) {
    error = "--houses needs the built-in player: --autoplay, or --headless without --no-autoplay";
    return false;
  }
  return true;
}

// An explicit choice always wins; the default applies only when neither flag was given. So
// "--screenshot f --house 2" is played, "--headless --screenshot f" is not, and adding
// --no-autoplay to the first turns the player off. ParseOptions relies on this too, so a change
// here also changes which --houses runs are accepted.
bool AutoplayOn(const Options& options) {
  // Headless runs are played by the built-in player; so is a picture of a house at a phase,
  // since nobody else would deal its cards onto the slots to get the hunt going. A picture
  // of a scene alone is taken as the scene stands.
  return options.autoplay.value_or((options.headless && options.screenshot.empty()) ||
                                   options.shot.house > 0);
}

}  // namespace dusk::app
