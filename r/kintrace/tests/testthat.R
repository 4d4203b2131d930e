library(testthat)
library(kintrace)

test_check("kintrace")
