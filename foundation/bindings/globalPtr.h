#pragma once
// The process-wide pointer to the one live instance of a class: the class derives from
// globalPtr<T>; its constructor records the instance, its destructor clears the record when
// it still names this instance. The record is the module's own (symbols are hidden), so a
// class reached from other modules offers an access function defined in its own module.
// Set and read on the user-interface thread.
template <class T>
class globalPtr {
public:
    // The instance, converted only once it is read (never while it is being built).
    static T* Ptr() { return static_cast<T*>(s_ptr); }

    globalPtr(const globalPtr&) = delete;
    globalPtr& operator=(const globalPtr&) = delete;

protected:
    globalPtr() { s_ptr = this; }
    ~globalPtr() {
        if (s_ptr == this)
            s_ptr = nullptr;
    }

private:
    static inline globalPtr* s_ptr = nullptr;
};
