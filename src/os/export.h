#pragma once
// Marks the plug-in's exported entry points: C linkage, undecorated names,
// and the only symbols the library makes visible.
#if defined(_WIN32)
#define VELMOR_EXPORT extern "C" __declspec(dllexport)
#else
#define VELMOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif
