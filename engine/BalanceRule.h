#pragma once

class Query;

// ACCOUNTS.ACC_TYPE codes.
namespace AccountType {
constexpr int Income = 0;
constexpr int Expenses = 1;
constexpr int Bank = 2;
constexpr int Cash = 3;
constexpr int Tax = 4;
} // namespace AccountType

// The balance rule: income accounts move against their postings (the
// balance is what the account brought in, so it rises as its postings
// fall), and so do tax accounts (the balance is the tax owed, which a tax
// payment, their only posting, lowers); every other account moves with its
// postings. The change of balance that a change of `PostingChange` in the
// postings of an account of type `AccType` makes.
double BalanceChange(int AccType, double PostingChange);

// Adds `Change` to an account's balance: the one statement that moves a
// balance. Runs on `q`; throws DbError.
void MoveBalance(Query &q, int AccID, double Change);
