#pragma once

// The screen that the library window shows.
enum class AppSection { library, tags, settings };
