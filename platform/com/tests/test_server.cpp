// A small in-process server: one class, counted in its module, registered through its exports.
#include "corvane/com/server.h"
#include "test_server_interface.h"

namespace {

// Declared ahead because Counter's constructor calls it, while its definition names Counter in
// createObject.
corvane::InprocServer& server();

class Counter : public corvane::ComObject<INamed> {
public:
    Counter() : ComObject(&server().lock()) {}

    // A null pointer returns before the count changes; otherwise a new object's first call stores
    // 1, the next 2.
    HRESULT Increment(LONG* value) override {
        if (!value)
            return E_POINTER;
        *value = ++count_;
        return S_OK;
    }
    // Hands out a string literal, which outlives the object and must not be freed by the caller.
    HRESULT Name(const char** name) override {
        *name = "counter";
        return S_OK;
    }

private:
    LONG count_ = 0;
};

corvane::InprocServer& server() {
    static corvane::InprocServer instance({{CLSID_TestCounter, "CorvaneTest.Counter.1", "CorvaneTest.Counter",
                                            "Counter Class", "Both", &corvane::createObject<Counter>}});
    return instance;
}

} // namespace

CORVANE_INPROC_SERVER_EXPORTS(server())
