/*
 * CopyFileChecked and WriteFileChecked each write the new bytes under the target's temporary name,
 * then hand that file to PlaceChecked. PlaceChecked compares its size with the expected count and
 * only then moves it over the target. Every failing step removes the temporary file before
 * returning a failure built by Failed.
 */
#include "FileCopy.h"

namespace kv::files {

namespace {

// Message joins the path text and the reason in parentheses, while Reason keeps the reason alone.
FileCopyFailure Failed(unsigned long code, const std::string& what, std::string reason) {
  return FileCopyFailure{code, what + " (" + reason + ")", reason};
}

// The reason is the system's own text for the error code.
FileCopyFailure Failed(unsigned long code, const std::string& what, FileCopySystem& system) {
  return Failed(code, what, system.ErrorText(code));
}

// Checks the new file beside the target and lets it take the target's place;
// on any failure the new file goes and the target stays as it was.
std::optional<FileCopyFailure> PlaceChecked(const std::string& temporary, const std::string& target,
                                            std::uint64_t expected, FileCopySystem& system) {
  std::uint64_t written = 0;
  if (const unsigned long code = system.Size(temporary, written)) {
    system.Remove(temporary);
    return Failed(code, "A f\xC3\xA1jl m\xC3\xA9rete nem olvashat\xC3\xB3: " + temporary, system);
  }
  // A short file is reported with code 0, and its reason gives the written count before the
  // expected one, e.g. 4096 then 8192.
  if (written != expected) {
    system.Remove(temporary);
    return Failed(0, "A f\xC3\xA1jl nem \xC3\xADr\xC3\xB3" "dott ki eg\xC3\xA9szen: " + target,
                  std::to_string(written) + " b\xC3\xA1jt a " + std::to_string(expected) + " helyett");
  }
  // Moving comes last, so the target is touched only after the size check passed.
  if (const unsigned long code = system.MoveOver(temporary, target)) {
    system.Remove(temporary);
    return Failed(code, "A f\xC3\xA1jl nem cser\xC3\xA9lhet\xC5\x91 le: " + target, system);
  }
  return std::nullopt;
}

}  // namespace

std::string TemporaryNameFor(const std::string& target) { return target + ".new"; }

std::optional<FileCopyFailure> CopyFileChecked(const std::string& source, const std::string& target,
                                               FileCopySystem& system) {
  // The same bytes already in place: nothing to write, and a running program
  // there could not be replaced anyway.
  if (system.SameBytes(source, target)) return std::nullopt;
  std::uint64_t expected = 0;
  // The size is taken before copying, so a source that changes size during the copy ends in a
  // mismatch.
  if (const unsigned long code = system.Size(source, expected)) {
    return Failed(code, "A f\xC3\xA1jl nem olvashat\xC3\xB3: " + source, system);
  }
  const std::string temporary = TemporaryNameFor(target);
  if (const unsigned long code = system.Copy(source, temporary)) {
    // A failed copy may leave a partial temporary file, so it is removed here.
    system.Remove(temporary);
    return Failed(code, "A f\xC3\xA1jl nem m\xC3\xA1solhat\xC3\xB3: " + source + " -> " + target, system);
  }
  return PlaceChecked(temporary, target, expected, system);
}

std::optional<FileCopyFailure> WriteFileChecked(const std::string& target, std::string_view bytes,
                                                FileCopySystem& system) {
  const std::string temporary = TemporaryNameFor(target);
  if (const unsigned long code = system.Write(temporary, bytes)) {
    system.Remove(temporary);
    return Failed(code, "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3: " + target, system);
  }
  // The expected size is the byte count itself, so empty bytes expect a file of size 0.
  return PlaceChecked(temporary, target, bytes.size(), system);
}

}  // namespace kv::files
