/*
 * Each list is an X-macro: the caller passes a macro X that takes one slot name, and the list
 * expands to X(name) for each slot with nothing in between, so X must supply its own comma or
 * semicolon. The invoke list is flat. The native list mixes names written out with families, where
 * an outer macro walks the Java types and hands each one, together with X, to a family macro that
 * pastes it into the slot names. X is passed down untouched until a name is complete, so one X
 * serves both tables.
 */
#pragma once
// Every slot of the two JNI function tables, by name, for the host's traps. The
// host fills a slot by its offset in the table, so the order here does not matter;
// a slot missing from the list is found when the tables are made.
#define JNI_HOST_INVOKE_SLOTS(X) \
  X(reserved0)                   \
  X(reserved1)                   \
  X(reserved2)                   \
  X(DestroyJavaVM)               \
  X(AttachCurrentThread)         \
  X(DetachCurrentThread)         \
  X(GetEnv)                      \
  X(AttachCurrentThreadAsDaemon)

// The nine call slots of one result type: virtual, nonvirtual and static, each taking its
// arguments as variadics, as a va_list (V) or as a jvalue array (A). Kind is pasted into the
// middle of the name, so Int gives CallIntMethod, CallIntMethodV and so on.
#define JNI_HOST_CALL_SLOTS(X, Kind) \
  X(Call##Kind##Method)              \
  X(Call##Kind##MethodV)             \
  X(Call##Kind##MethodA)             \
  X(CallNonvirtual##Kind##Method)    \
  X(CallNonvirtual##Kind##MethodV)   \
  X(CallNonvirtual##Kind##MethodA)   \
  X(CallStatic##Kind##Method)        \
  X(CallStatic##Kind##MethodV)       \
  X(CallStatic##Kind##MethodA)

// The four accessors of one field type. Kind must be spelled as in the JNI names: Int gives
// GetIntField, SetIntField, GetStaticIntField and SetStaticIntField.
#define JNI_HOST_FIELD_SLOTS(X, Kind) \
  X(Get##Kind##Field)                 \
  X(Set##Kind##Field)                 \
  X(GetStatic##Kind##Field)           \
  X(SetStatic##Kind##Field)

// The five slots of one primitive array type. Object does not fit this pattern, because object
// arrays are read and written one element at a time; their three slots stand by name in the native
// list.
#define JNI_HOST_ARRAY_SLOTS(X, Kind) \
  X(New##Kind##Array)                 \
  X(Get##Kind##ArrayElements)         \
  X(Release##Kind##ArrayElements)     \
  X(Get##Kind##ArrayRegion)           \
  X(Set##Kind##ArrayRegion)

// Calls Family(X, Kind) for Object and the eight primitives. Family is the bare name of a macro,
// which expands when the result is scanned again. With the call family this yields 9 x 9 = 81
// slots, with the field family 9 x 4 = 36.
#define JNI_HOST_EACH_TYPE(X, Family)                                                   \
  Family(X, Object) Family(X, Boolean) Family(X, Byte) Family(X, Char) Family(X, Short) \
      Family(X, Int) Family(X, Long) Family(X, Float) Family(X, Double)

// The same walk without Object. With Object the array family would name NewObjectArray a second
// time and also GetObjectArrayElements, which the JNI table does not have. It yields 8 x 5 = 40
// slots.
#define JNI_HOST_EACH_PRIMITIVE(X, Family)                                           \
  Family(X, Boolean) Family(X, Byte) Family(X, Char) Family(X, Short) Family(X, Int) \
      Family(X, Long) Family(X, Float) Family(X, Double)

// The families give 81 + 36 + 40 = 157 names and 77 are written out, 234 in all. The Void calls
// are written out because the type walk also drives the field slots, and no field is void.
// GetModule came with Java 9, so an X that refers to the table's members needs a jni.h at least
// that new.
#define JNI_HOST_NATIVE_SLOTS(X)                   \
  X(reserved0)                                     \
  X(reserved1)                                     \
  X(reserved2)                                     \
  X(reserved3)                                     \
  X(GetVersion)                                    \
  X(DefineClass)                                   \
  X(FindClass)                                     \
  X(FromReflectedMethod)                           \
  X(FromReflectedField)                            \
  X(ToReflectedMethod)                             \
  X(GetSuperclass)                                 \
  X(IsAssignableFrom)                              \
  X(ToReflectedField)                              \
  X(Throw)                                         \
  X(ThrowNew)                                      \
  X(ExceptionOccurred)                             \
  X(ExceptionDescribe)                             \
  X(ExceptionClear)                                \
  X(FatalError)                                    \
  X(PushLocalFrame)                                \
  X(PopLocalFrame)                                 \
  X(NewGlobalRef)                                  \
  X(DeleteGlobalRef)                               \
  X(DeleteLocalRef)                                \
  X(IsSameObject)                                  \
  X(NewLocalRef)                                   \
  X(EnsureLocalCapacity)                           \
  X(AllocObject)                                   \
  X(NewObject)                                     \
  X(NewObjectV)                                    \
  X(NewObjectA)                                    \
  X(GetObjectClass)                                \
  X(IsInstanceOf)                                  \
  X(GetMethodID)                                   \
  X(GetFieldID)                                    \
  X(GetStaticMethodID)                             \
  X(GetStaticFieldID)                              \
  JNI_HOST_EACH_TYPE(X, JNI_HOST_CALL_SLOTS)       \
  X(CallVoidMethod)                                \
  X(CallVoidMethodV)                               \
  X(CallVoidMethodA)                               \
  X(CallNonvirtualVoidMethod)                      \
  X(CallNonvirtualVoidMethodV)                     \
  X(CallNonvirtualVoidMethodA)                     \
  X(CallStaticVoidMethod)                          \
  X(CallStaticVoidMethodV)                         \
  X(CallStaticVoidMethodA)                         \
  JNI_HOST_EACH_TYPE(X, JNI_HOST_FIELD_SLOTS)      \
  X(NewString)                                     \
  X(GetStringLength)                               \
  X(GetStringChars)                                \
  X(ReleaseStringChars)                            \
  X(NewStringUTF)                                  \
  X(GetStringUTFLength)                            \
  X(GetStringUTFChars)                             \
  X(ReleaseStringUTFChars)                         \
  X(GetArrayLength)                                \
  X(NewObjectArray)                                \
  X(GetObjectArrayElement)                         \
  X(SetObjectArrayElement)                         \
  JNI_HOST_EACH_PRIMITIVE(X, JNI_HOST_ARRAY_SLOTS) \
  X(RegisterNatives)                               \
  X(UnregisterNatives)                             \
  X(MonitorEnter)                                  \
  X(MonitorExit)                                   \
  X(GetJavaVM)                                     \
  X(GetStringRegion)                               \
  X(GetStringUTFRegion)                            \
  X(GetPrimitiveArrayCritical)                     \
  X(ReleasePrimitiveArrayCritical)                 \
  X(GetStringCritical)                             \
  X(ReleaseStringCritical)                         \
  X(NewWeakGlobalRef)                              \
  X(DeleteWeakGlobalRef)                           \
  X(ExceptionCheck)                                \
  X(NewDirectByteBuffer)                           \
  X(GetDirectBufferAddress)                        \
  X(GetDirectBufferCapacity)                       \
  X(GetObjectRefType)                              \
  X(GetModule)
