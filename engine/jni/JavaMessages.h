#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::jni {

// Messages from Java to a named scene object: posted from any thread (a Java thread calls the
// native com.korvane.engine.KorvanePlayer.SendMessage), queued under a lock, and delivered on the
// main thread in the order they were posted, at the start of a frame, as
// GameObject::Find(object)->SendMessage(method, text).
class JavaMessages {
public:
    struct Message {
        std::string object, method, text;
    };
    static void Post(Message m);
    // Delivers what is queued; returns how many reached an object. Main thread.
    static size_t Deliver();
    static size_t Pending();
    static void Clear();
    // Makes the current engine deliver each frame (idempotent per engine). Main thread.
    static void EnsurePump();
};

class JavaMessageModule : public EngineModule {
public:
    int Order() const override { return -50; }
    void OnInput() override { JavaMessages::Deliver(); }
};

}  // namespace engine::jni
