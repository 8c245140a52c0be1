#pragma once
// Includes nothing of pallix_low, which it declares.
