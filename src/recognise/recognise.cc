#include "recognise/recognise.h"

#include <array>
#include <optional>

#include "protracker/signature.h"
#include "quarvel/layout.h"
#include "quarvel/module.h"
#include "recognise/formats.h"

namespace qvl {
namespace {

// Mod's Grave writes its 8-channel modules (.wow files) under ProTracker's
// own mark; players tell one by its size, which fits 8 channels exactly
// and 4 not.
constexpr std::array<std::uint8_t, kSignatureSize> kModsGraveMark = {'M', '.', 'K', '.'};
constexpr SourceLayout kModsGraveLayout{.channels = 8, .pattern_offset = kSourceHeaderSize};

Recognition named(SourceKind kind, const char* name) {
  Recognition recognition;
  recognition.kind = kind;
  recognition.name = name;
  return recognition;
}

Recognition named(const FormatMark& mark) {
  return named(mark.kind == MarkKind::packer ? SourceKind::packed : SourceKind::other_format,
               mark.name);
}

Recognition module_of(SourceKind kind, const SourceHeader& header) {
  Recognition recognition;
  recognition.kind = kind;
  recognition.header = header;
  return recognition;
}

Recognition other_channels(std::size_t channels) {
  Recognition recognition;
  recognition.kind = SourceKind::other_channels;
  recognition.channels = channels;
  return recognition;
}

// A module whose signature ProTracker's table knows.
Recognition by_signature(const SourceHeader& header, const SignatureInfo& signature,
                         std::uint64_t file_size) {
  if (signature.kind == SignatureKind::other_channels) {
    return other_channels(signature.layout.channels);
  }
  if (header.signature == kModsGraveMark && has_exact_size(header, kModsGraveLayout, file_size) &&
      !has_exact_size(header, header.layout, file_size)) {
    return other_channels(kModsGraveLayout.channels);
  }
  Recognition recognition = module_of(SourceKind::protracker, header);
  recognition.known_signature = true;
  return recognition;
}

// A module that qvlconv made: it matches the layout its own header
// describes in every way that the checker looks at.
bool is_quarvel_module(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  QuarvelModule module;
  return file_size <= kLargestQuarvelSize && read_quarvel_module(front, module) &&
         module.expected_size == file_size &&
         check_quarvel_front(front, static_cast<std::size_t>(file_size), module).empty();
}

Recognition soundtracker_module(std::span<const std::uint8_t> front, const SourceHeader& header) {
  Recognition recognition = module_of(SourceKind::soundtracker, header);
  recognition.soundtracker = {choose_dialect(header, stored_pattern_bytes(front, header)),
                              header.restart};
  return recognition;
}

Recognition packed_song(const SongPacker& packer) {
  Recognition recognition = named(SourceKind::packed_song, packer.name);
  recognition.song_packer = &packer;
  return recognition;
}

}  // namespace

Recognition recognise_source(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  std::optional<SourceHeader> as_31;
  if (front.size() >= kSourceHeaderSize) {
    as_31.emplace();
    decode_source_header(front.first<kSourceHeaderSize>(), *as_31);
    as_31->highest_pattern = choose_highest_pattern(*as_31, file_size);
    const SignatureInfo signature = classify_signature(as_31->signature);
    if (signature.kind != SignatureKind::unknown) {
      if (const SongPacker* packer =
              find_song_packer(front, file_size, PackerMark::protracker)) {
        return packed_song(*packer);
      }
      return by_signature(*as_31, signature, file_size);
    }
  }
  if (is_quarvel_module(front, file_size)) {
    return named(SourceKind::quarvel, "a Quarvel module");
  }
  if (const FormatMark* mark = find_format_mark(front, MarkStrength::decides)) {
    return named(*mark);
  }
  SourceHeader fifteen;
  if (weigh(soundtracker_evidence(front, file_size, fifteen)) == Weight::certain) {
    return soundtracker_module(front, fifteen);
  }
  // A packer's own tag decides before the evidence, which could read a
  // layout that keeps the module's header as a plain module.
  if (const SongPacker* packer = find_song_packer(front, file_size, PackerMark::own)) {
    return packed_song(*packer);
  }
  if (as_31 && weigh(protracker_evidence(front, file_size, *as_31)) != Weight::none) {
    return module_of(SourceKind::protracker, *as_31);
  }
  if (const SongPacker* packer = find_song_packer(front, file_size)) {
    return packed_song(*packer);
  }
  if (const FormatMark* mark = find_format_mark(front, MarkStrength::names_only)) {
    return named(*mark);
  }
  return {};
}

}  // namespace qvl
