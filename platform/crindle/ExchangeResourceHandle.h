#pragma once
// A scoped switch of the current resource module, by the module's file name ("Ostrel.dll").
// Widgets here carry their texts and pictures in their own module, so nothing has to be
// switched: the object records the name, and Current tells the innermost name in force on the
// calling thread ("" outside any). Each module that links this keeps its own record.
#include <string>

class ExchangeResourceHandle {
public:
    explicit ExchangeResourceHandle(std::wstring moduleFileName);
    ~ExchangeResourceHandle();
    ExchangeResourceHandle(const ExchangeResourceHandle&) = delete;
    ExchangeResourceHandle& operator=(const ExchangeResourceHandle&) = delete;

    const std::wstring& ModuleFileName() const { return name_; }
    static std::wstring Current();

private:
    std::wstring name_;
    const ExchangeResourceHandle* previous_;
};
