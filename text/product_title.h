#pragma once
// The product title every screen shows and every settings file keeps: the name and the version.
#include "telvara_version.h"

inline constexpr const char* PRODUCT_TITLE = "Telvara " TELVARA_VERSION_SHORT;

// The product title "Telvara 3.0", for the code that names the product.
inline const char* product_title() { return PRODUCT_TITLE; }
