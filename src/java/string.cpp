/*
 * Converts text between Java strings and UTF-8, with two pure converters at the core and thin JNI
 * functions around them. Java text is first copied into a native UTF-16 buffer, then encoded; text
 * going to Java is decoded to UTF-16 before the string is created. Malformed input doesn't stop a
 * conversion, since each bad unit or byte becomes U+FFFD, but the path conversion checks its text
 * beforehand and returns nothing instead. No state is shared between calls.
 */
#include "java/string.hpp"

#include <vector>

namespace java::lang {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The size of `c` picks one to four bytes: U+20AC takes three, E2 82 AC. Surrogates aren't checked
// here, so the caller must have paired or replaced them.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // Leaves a 20-bit offset, ten bits for each surrogate: U+1F600 gives 0xF600, hence D83D DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::optional<std::u16string> to_utf16(JNIEnv* env, jstring text) {
  if (text == nullptr) return std::nullopt;
  const jsize length = env->GetStringLength(text);
  std::u16string utf16(static_cast<size_t>(length), u'\0');
  // Copies into our own buffer, so there is nothing to release afterwards. The length counts
  // UTF-16 units, not characters.
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(utf16.data()));
  return utf16;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view text) {
  // Names are mostly ASCII: those bytes are copied in one pass, the rest (from the
  // first other character on) encoded one by one.
  size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  if (ascii == text.size()) return out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = ascii; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bounds test comes before the look-ahead, so a high surrogate ending the text falls
    // through to the replacement branch.
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: a sequence of one to three bytes gives one unit, four bytes give two,
  // and a rejected byte gives one.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Zero marks a byte that cannot start a sequence, such as a stray continuation byte.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? (lead & 0x1F)
                 : length == 3 ? (lead & 0x0F)
                               : (lead & 0x07);
    // A sequence cut off by the end of the text is invalid, which also keeps the loop below from
    // reading past it.
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is rejected and each of its bytes
    // yields a U+FFFD.
    if (valid && (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
      valid = false;
    }
    if (!valid) {
      append_utf16(out, kReplacement);
      ++i;  // resynchronise on the next byte
      continue;
    }
    append_utf16(out, c);
    i += length;
  }
  return out;
}

bool names_a_file(std::u16string_view path) {
  for (size_t i = 0; i < path.size(); ++i) {
    const char32_t c = path[i];
    if (c == 0) return false;
    if (is_high_surrogate(c) && i + 1 < path.size() && is_low_surrogate(path[i + 1])) {
      ++i;
    } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> to_native_string(JNIEnv* env, jstring text) {
  // A name is short: its characters are copied to the stack, not to a new string.
  static constexpr jsize kOnStack = 128;
  if (text == nullptr) return std::nullopt;
  const jsize length = env->GetStringLength(text);
  if (length <= kOnStack) {
    jchar units[kOnStack];
    env->GetStringRegion(text, 0, length, units);
    return utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(length)));
  }
  std::optional<std::u16string> utf16 = to_utf16(env, text);
  if (!utf16) return std::nullopt;
  return utf16_to_utf8(*utf16);
}

std::optional<std::string> to_native_path(JNIEnv* env, jstring path) {
  std::optional<std::u16string> utf16 = to_utf16(env, path);
  // Must precede the conversion, which would turn an unpaired surrogate into an ordinary U+FFFD.
  if (!utf16 || !names_a_file(*utf16)) return std::nullopt;
  return utf16_to_utf8(*utf16);
}

jstring to_java_string(JNIEnv* env, std::string_view text) {
  const std::u16string utf16 = utf8_to_utf16(text);
  // The length is passed explicitly, so a U+0000 inside the text doesn't end the Java string.
  return env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                        static_cast<jsize>(utf16.size()));
}

}  // namespace java::lang
