/* Stands for the JVM library when the bridge is cross-built: the bridge links against
   it only to name libjvm.so as needed (JNI reaches the JVM through function tables).
   Never shipped. */
int quor_jvm_stub;
