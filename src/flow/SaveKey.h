// Key names of the progress kept in the settings store.
#pragma once

#include <string>

struct SaveKey {
    static inline const std::string IsFirstLoad = "IsFirstLoad";
    static inline const std::string CurrentWeapon = "CurrentWeapon";
    static inline const std::string CurrentBullet = "CurrentBullet";
    static inline const std::string CurrentOwnBullet = "CurrentOwnBullet";
    static inline const std::string CurrentGold = "CurrentGold";
    static inline const std::string CurrentLevel = "CurrentLevel";
};
