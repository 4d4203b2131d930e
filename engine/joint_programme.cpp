// Placeholder until the joint programme stage lands.
