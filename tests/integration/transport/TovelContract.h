#pragma once
// The behaviours every Tovel backend owes its callers, written once (TovelContractTest.cpp) and
// instantiated per backend (LinkBoardEnd.cpp, UsbBoardEnd.cpp).

#include <gtest/gtest.h>

#include <memory>

#include "BoardEnd.h"

namespace deskmate::transport::test {

class TovelContract : public ::testing::TestWithParam<ContractBackend> {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A board plugged in before the library opens: it arrives at once.
    void OpenWithBoard();

    std::unique_ptr<BoardEnd> m_board;
};

}  // namespace deskmate::transport::test
