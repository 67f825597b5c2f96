#pragma once
// Our JNI support layer in one include.
#include "jni/class.hpp"
#include "jni/class_ref.hpp"
#include "jni/double_locked_value.hpp"
#include "jni/jvm_ref.hpp"
#include "jni/local_ref.hpp"
#include "jni/string_literal.hpp"
#include "jni/thread_guard.hpp"
