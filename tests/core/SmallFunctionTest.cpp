#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/core/SmallFunction.h"

namespace {

/// A callable that holds `token` and takes `padding` bytes more: kept in place or in a block.
template <size_t padding>
struct Adder {
  std::shared_ptr<int> token;
  char pad[padding] = {};
  int operator()(int x) const { return x + *token; }
};

template <size_t padding>
void CopiesMovesAndDestroysEachCallableOnce() {
  SCOPED_TRACE(padding);
  auto token = std::make_shared<int>(5);
  {
    SmallFunction<int(int)> f = Adder<padding>{token};
    EXPECT_EQ(token.use_count(), 2);
    SmallFunction<int(int)> copy = f;
    EXPECT_EQ(token.use_count(), 3);
    SmallFunction<int(int)> moved = std::move(f);
    EXPECT_FALSE(f);  // a moved-from function is empty
    EXPECT_EQ(token.use_count(), 3);
    EXPECT_EQ(copy(1), 6);
    EXPECT_EQ(moved(2), 7);
    copy = moved;  // replaces the held callable, releasing the old one
    EXPECT_EQ(token.use_count(), 3);
    moved = nullptr;
    EXPECT_EQ(token.use_count(), 2);
    EXPECT_THROW(moved(0), std::bad_function_call);
    EXPECT_EQ(copy(0), 5);
  }
  EXPECT_EQ(token.use_count(), 1) << "every copy released";
}

}  // namespace

TEST(SmallFunction, CopiesMovesAndDestroysEachCallableOnceInPlaceOrNot) {
  CopiesMovesAndDestroysEachCallableOnce<8>();    // kept in place
  CopiesMovesAndDestroysEachCallableOnce<200>();  // too large: held in a block
}

TEST(SmallFunction, EmptySourcesMakeEmptyFunctions) {
  EXPECT_FALSE(SmallFunction<void()>(std::function<void()>()));
  EXPECT_FALSE(SmallFunction<void()>(static_cast<void (*)()>(nullptr)));
  int calls = 0;
  SmallFunction<void()> wrapped(std::function<void()>([&] { ++calls; }));
  ASSERT_TRUE(wrapped);
  wrapped();
  EXPECT_EQ(calls, 1);
}
