export { listUsers, USERS_KEY } from "./calls";
export { SignaturePanel } from "./SignaturePanel";
export { ROLE_INFO, rolesOf, type RoleKey } from "./staffRules";
