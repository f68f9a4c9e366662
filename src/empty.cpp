// Placeholder translation unit for an object library whose folder has no
// sources yet; CMake refuses an object library without any.
namespace {
[[maybe_unused]] constexpr int kEmpty = 0;
}
