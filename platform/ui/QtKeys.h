#pragma once
// The one translation of Qt's key codes into the virtual-key codes of the model code
// (platform/runtime/VirtualKeys.h). Keys without a virtual-key code give 0.
namespace plat {

int VirtualKeyFromQtKey(int qtKey);

}  // namespace plat
