// What the program keeps of the account texts the service sends: each is cut to the length
// the profile editor allows before it is stored, so an answer cannot grow config.json or
// the screens that show these texts beyond that.
#pragma once

#include <cstddef>
#include <string>

namespace accountfield {
// Lengths in UTF-16 code units, as the profile editor counts them.
inline constexpr std::size_t kNickname = 16;
inline constexpr std::size_t kBio = 60;
inline constexpr std::size_t kIntro = 200;
inline constexpr std::size_t kStatusText = 20;
inline constexpr std::size_t kEmail = 254;  // the longest address mail can carry
// Ids and states the program names itself (frame ids, review states) are short.
inline constexpr std::size_t kShortId = 64;
}  // namespace accountfield

// text cut to at most maxUnits UTF-16 code units, never inside a character.
std::string boundedText(const std::string& text, std::size_t maxUnits);
