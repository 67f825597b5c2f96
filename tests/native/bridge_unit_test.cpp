// Pieces of the bridge that need no JVM: text conversion, the compile-time check of
// JNI signatures, class descriptions and the double-checked cache.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "accessors.hpp"
#include "java/string.hpp"
#include "jni/class.hpp"
#include "jni/double_locked_value.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace {

using java::lang::utf16_to_utf8;
using java::lang::utf8_to_utf16;

// The samples take one, two, three and four UTF-8 bytes per character, plus the empty string and
// an embedded NUL.
TEST(TextConversion, RoundTripsEveryPlane) {
  // The NUL sample passes its length, 3 + 1 + 6 = 10 units, because a string built from the bare
  // pointer would end at the NUL and test nothing.
  const std::u16string samples[] = {u"",
                                    u"plain",
                                    u"caf\u00e9",
                                    u"\u4e2d\u6587",
                                    u"\U0001F600 emoji",
                                    std::u16string(u"nul\0inside", 10)};
  for (const auto& text : samples) EXPECT_EQ(utf8_to_utf16(utf16_to_utf8(text)), text);
  // The round trip alone would also pass if both directions shared a wrong encoding, for example
  // three bytes for each half of a surrogate pair, so the four bytes are pinned here.
  EXPECT_EQ(utf16_to_utf8(u"\U0001F600"), "\xF0\x9F\x98\x80");  // real UTF-8, not CESU-8
}

// The decoder answers one U+FFFD for each byte it cannot use, then goes on with the next byte. The
// truncated E4 B8 shows the rule: it is a valid beginning of a character, yet it gives two
// replacements and not one for the whole prefix.
TEST(TextConversion, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xFF", u"\uFFFD"},                                // never valid
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xE4\xB8", u"\uFFFD\uFFFD"},                      // truncated
      {"a\x80z", u"a\uFFFDz"},                            // stray continuation byte
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
  EXPECT_EQ(utf16_to_utf8(u"\xD800x"), "\xEF\xBF\xBDx");  // unpaired surrogate
}

// Both refused kinds would reach a different file: a C path ends at the first NUL, so the third
// case would open /bin/ls, and an unpaired surrogate turns into U+FFFD on conversion.
TEST(TextConversion, APathNamesAFileOnlyWithoutNulAndUnpairedSurrogates) {
  struct Case {
    std::u16string path;
    bool names_a_file;
  };
  const Case cases[] = {
      {u"/bin/ls", true},
      {u"caf\u00e9/\U0001F600", true},  // a pair is one character
      {std::u16string(u"/bin/ls\0.txt", 12), false},
      {u"a\xD800.dwarf", false},  // a lone high surrogate
      {u"a\xDC00", false},        // a lone low surrogate
      {u"a\xDC00\xD800", false},  // a pair in the wrong order
      {u"a\xD800", false},        // a high surrogate at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(java::lang::names_a_file(c.path), c.names_a_file) << utf16_to_utf8(c.path);
  }
}

// These four serve only as template arguments: the check reads their types, and their bodies never
// run.
jlong getter(JNIEnv*, jobject) { return 0; }
jobject factory(JNIEnv*, jclass, jstring, jint) { return nullptr; }
void setter(JNIEnv*, jobject, jlong, jobject) {}
jbyteArray bytes(JNIEnv*, jobject) { return nullptr; }

// A mismatch here stops the build. The environment and the receiver have no place in a descriptor,
// so matching starts at the third parameter: factory's jstring and jint must meet String and I.
// The whole text must be used up, which is why the stray semicolon after [B fails.
TEST(NativeSignatures, AreCheckedAgainstTheFunctionType) {
  using quor_jni::detail::NativeEntry;
  static_assert(NativeEntry<&getter>::matches("()J"));
  static_assert(!NativeEntry<&getter>::matches("()I"));
  static_assert(!NativeEntry<&getter>::matches("(J)J"));
  static_assert(NativeEntry<&factory>::matches("(Ljava/lang/String;I)Lquor/elf/Binary;"));
  static_assert(!NativeEntry<&factory>::matches("(Ljava/lang/String;)Lquor/elf/Binary;"));
  static_assert(NativeEntry<&setter>::matches("(JLquor/dwarf/editor/Type;)V"));
  static_assert(!NativeEntry<&setter>::matches("(JJ)V"));
  static_assert(NativeEntry<&bytes>::matches("()[B"));
  static_assert(!NativeEntry<&bytes>::matches("()[B;"));
}

// One function for each reference type a parameter can have, otherwise alike, so that only the
// parameter decides the rows below.
jobject takes_object(JNIEnv*, jobject, jobject) { return nullptr; }
jobject takes_string(JNIEnv*, jobject, jstring) { return nullptr; }
jobject takes_bytes(JNIEnv*, jobject, jbyteArray) { return nullptr; }
jobject takes_objects(JNIEnv*, jobject, jobjectArray) { return nullptr; }
jstring gives_string(JNIEnv*, jobject) { return nullptr; }

// Each reference type stands for exactly its own descriptors.
TEST(NativeSignatures, TellReferenceTypesApart) {
  using quor_jni::detail::NativeEntry;
  // The four flags are the expected answers of takes_object, takes_string, takes_bytes and
  // takes_objects, in that order.
  struct Row {
    bool object, string, bytes, objects;
    const char* signature;
  };
  // A jobject does not accept String, although a String is an Object in Java. An array of arrays
  // such as [[B counts as an object array, while [J fits none of the four. The last two rows are
  // malformed: an empty class name and a missing semicolon.
  constexpr Row kRows[] = {
      {true, false, false, false, "(Lquor/pe/Binary;)Ljava/lang/Object;"},
      {false, true, false, false, "(Ljava/lang/String;)Ljava/lang/Object;"},
      {false, false, true, false, "([B)Ljava/lang/Object;"},
      {false, false, false, true, "([Ljava/lang/String;)Ljava/lang/Object;"},
      {false, false, false, true, "([[B)Ljava/lang/Object;"},
      {false, false, false, false, "([J)Ljava/lang/Object;"},
      {false, false, false, false, "(L;)Ljava/lang/Object;"},
      {false, false, false, false, "(Lquor/pe/Binary)Ljava/lang/Object;"},
  };
  // Checked at run time, so that a failure can print the signature at fault.
  for (const Row& row : kRows) {
    EXPECT_EQ(NativeEntry<&takes_object>::matches(row.signature), row.object) << row.signature;
    EXPECT_EQ(NativeEntry<&takes_string>::matches(row.signature), row.string) << row.signature;
    EXPECT_EQ(NativeEntry<&takes_bytes>::matches(row.signature), row.bytes) << row.signature;
    EXPECT_EQ(NativeEntry<&takes_objects>::matches(row.signature), row.objects) << row.signature;
  }
  static_assert(NativeEntry<&gives_string>::matches("()Ljava/lang/String;"));
  // Results are matched as strictly as parameters: a jstring result needs exactly String.
  static_assert(!NativeEntry<&gives_string>::matches("()Ljava/lang/Object;"));
  static_assert(!NativeEntry<&getter>::matches("()V"));
}

// One row of the type table gives a primitive and its array, both ways: the
// descriptor made from the type, and the type a written descriptor passes as.
template <class Element, class Array>
constexpr bool row_gives_both(std::string_view letter) {
  using jni::descriptor_of;
  using jni::detail::passes_as;
  const std::string_view element = descriptor_of<Element>.view();
  const std::string_view array = descriptor_of<Array>.view();
  return element == letter && array.substr(1) == letter && array[0] == '[' &&
         passes_as<Element>(element) && passes_as<Array>(array) && !passes_as<Element>(array) &&
         !passes_as<Array>(element) && !passes_as<jobject>(array) &&
         !passes_as<jobjectArray>(array);
}

TEST(JniTypeTable, GivesEachPrimitiveAndItsArray) {
  static_assert(row_gives_both<jboolean, jbooleanArray>("Z"));
  static_assert(row_gives_both<jbyte, jbyteArray>("B"));
  static_assert(row_gives_both<jchar, jcharArray>("C"));
  static_assert(row_gives_both<jshort, jshortArray>("S"));
  static_assert(row_gives_both<jint, jintArray>("I"));
  static_assert(row_gives_both<jlong, jlongArray>("J"));
  static_assert(row_gives_both<jfloat, jfloatArray>("F"));
  static_assert(row_gives_both<jdouble, jdoubleArray>("D"));
  static_assert(jni::descriptor_of<void>.view() == "V");
  static_assert(jni::descriptor_of<jstring>.view() == "Ljava/lang/String;");
  static_assert(jni::descriptor_of<jclass>.view() == "Ljava/lang/Class;");
  static_assert(jni::descriptor_of<jobject>.view() == "Ljava/lang/Object;");
  // Not a JNI type: no row, nothing passes as it.
  static_assert(!jni::detail::passes_as<int*>("I"));
}

TEST(ClassDescription, FindsMembersByNameAtCompileTime) {
  static constexpr auto kClass =
      jni::Class{"a/B", jni::Constructor{"(J)V"}, jni::Field{"impl", "J"},
                 jni::Method{"size", "()I"}, jni::StaticMethod{"of", "(J)La/B;"}};
  static_assert(kClass.field_index("impl") == 0);
  static_assert(kClass.field_index("other") == kClass.npos);
  static_assert(kClass.method_index("size") == 0);
  static_assert(kClass.static_method_index("of") == 0);
  static_assert(std::string_view(kClass.constructor) == "(J)V");
}

// A member typed by its C++ types has the descriptor it would be written with.
TEST(ClassDescription, MakesTypedMembersDescriptors) {
  static constexpr auto kClass =
      jni::Class{"a/B", jni::Constructor{jlong{}, jint{}, jstring{}}, jni::Field{"impl", jlong{}},
                 jni::Field{"owner", jobject{}}, jni::Field{"bytes", jbyteArray{}}};
  static_assert(std::string_view(kClass.constructor) == "(JILjava/lang/String;)V");
  static_assert(std::string_view(kClass.fields[0].signature) == "J");
  static_assert(std::string_view(kClass.fields[1].signature) == "Ljava/lang/Object;");
  static_assert(std::string_view(kClass.fields[2].signature) == "[B");
  static_assert(std::string_view(jni::Constructor{}.signature) == "()V");
  static_assert(std::string_view(quor_jni::kImplConstructor.signature) == "(J)V");
  static_assert(std::string_view(quor_jni::kImplField.name) == "impl" &&
                std::string_view(quor_jni::kImplField.signature) == "J");
}

// The first lookup returns null, which is handed back but not kept, so the eight threads that
// follow still find the value empty. One of them looks it up and the others get the stored
// pointer.
TEST(DoubleLockedValue, LooksUpOnceAndNeverStoresAFailure) {
  jni::DoubleLockedValue<int*> value;
  int lookups = 0;
  EXPECT_EQ(value.LoadAndMaybeInit([&]() -> int* {
    ++lookups;
    return nullptr;
  }),
            nullptr);
  static int target = 7;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      value.LoadAndMaybeInit([&] {
        ++lookups;  // under the value's mutex
        return &target;
      });
    });
  }
  // The joins must come before the checks: lookups is a plain int, and they order the threads'
  // increments before it is read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(value.Load(), &target);
  EXPECT_EQ(lookups, 2);  // the failed one, then exactly one success
}

}  // namespace

// The one-line natives of accessors.hpp, over a stand-in family (no JVM).
namespace accessor_test {

// Two argument types that differ only in their conversion, specialised below: Failing never
// converts, Counted always does and leaves a trace.
struct Failing {};
struct Counted {};
int counted_conversions = 0;

// The getters return values that show how a result is widened or cut down; the two take methods
// count their calls, so a test can tell a skipped call from one that returned 0.
struct Target {
  int calls = 0;
  uint16_t u16() const { return 0xFFFF; }
  uint64_t u64() const { return 0x1234567887654321; }
  int32_t negative() const { return -2; }
  jint take(Failing, Counted) {
    ++calls;
    return 1;
  }
  jint take_both(Counted, Counted) {
    ++calls;
    return 1;
  }
};

// Shared by every test here, so the call count carries over and a test that checks it must reset
// it first.
Target target;

struct Family {
  // A null receiver plays the wrapper whose native object is gone.
  static Target* object(JNIEnv*, jobject self) { return self ? &target : nullptr; }
};

/// The wrapper a setter belongs to (its result is an object of this class).
struct Wrapper {
  using Family = accessor_test::Family;
};

}  // namespace accessor_test

// Both specialisations must stand before the first accessor that uses them, since a template may
// not be specialised after it has been instantiated. An empty optional reports the failed
// conversion.
template <>
struct quor_jni::java_argument<accessor_test::Failing> {
  using type = jint;
  using in_java = jint;
  static std::optional<accessor_test::Failing> from(JNIEnv*, jint) { return std::nullopt; }
};
template <>
struct quor_jni::java_argument<accessor_test::Counted> {
  using type = jint;
  using in_java = jint;
  static std::optional<accessor_test::Counted> from(JNIEnv*, jint) {
    ++accessor_test::counted_conversions;
    return accessor_test::Counted{};
  }
};

TEST(Accessors, ConvertResultsAsCDoes) {
  using namespace accessor_test;
  jobject live = reinterpret_cast<jobject>(&target);  // never dereferenced by Family
  EXPECT_EQ((quor_jni::getter<Family, &Target::u16, jint>(nullptr, live)), 0xFFFF);
  EXPECT_EQ((quor_jni::getter<Family, &Target::u16, jshort>(nullptr, live)), -1);
  EXPECT_EQ((quor_jni::getter<Family, &Target::u64, jint>(nullptr, live)), jint{-2023406815});
  EXPECT_EQ((quor_jni::getter<Family, &Target::negative, jlong>(nullptr, live)), -2);
  EXPECT_EQ((quor_jni::getter<Family, &Target::u64, jlong>(nullptr, nullptr)), 0);  // destroyed
}

TEST(Accessors, StopConvertingArgumentsAtTheFirstThatFails) {
  using namespace accessor_test;
  jobject live = reinterpret_cast<jobject>(&target);
  counted_conversions = 0;
  target.calls = 0;
  // A failed conversion may leave a Java exception pending: nothing after it may run.
  EXPECT_EQ((quor_jni::query<Family, &Target::take, jint>(nullptr, live, 0, 0)), 0);
  EXPECT_EQ(counted_conversions, 0);
  EXPECT_EQ(target.calls, 0);
  EXPECT_EQ((quor_jni::query<Family, &Target::take_both, jint>(nullptr, live, 0, 0)), 1);
  EXPECT_EQ(counted_conversions, 2);
  EXPECT_EQ(target.calls, 1);
  // A setter answers its receiver, whether or not it could call.
  EXPECT_EQ((quor_jni::setter<Wrapper, &Target::take>(nullptr, live, 0, 0)), live);
  EXPECT_EQ(target.calls, 1);
}
