// The front end's lint: the React hooks rules, and the order in which folders may import each
// other. A feature (src/features/<name>/) takes from another feature only what that feature's
// index.ts offers; lib/ is below every feature and the shell (app/), and takes from neither.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";

const anotherFeaturesInside = {
  regex: String.raw`^\.\./(?!\.\.)[^/]+/`,
  message: "Import another feature through its index.ts (\"../<feature>\"), not a file inside it.",
};
const featuresFromOutside = {
  regex: String.raw`^(\.\./)+features/[^/]+/`,
  message: "Import a feature through its index.ts, not a file inside it.",
};
const theShell = {
  regex: String.raw`^(\.\./)+app(/|$)`,
  message: "The shell (app/) sits above the features and lib/: move what is shared into lib/.",
};
const anyFeature = {
  regex: String.raw`^(\.\./)+features(/|$)`,
  message: "lib/ sits below every feature: move what both need into lib/.",
};

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["src/features/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [anotherFeaturesInside, featuresFromOutside, theShell] }],
      // A screen's window keys go through usePageKeys (they stand down while a dialog, drawer or
      // the lock screen covers the page) or belong to a layer (useLayerKeys, a dialog's onKey).
      "no-restricted-syntax": [
        "error",
        {
          selector: "CallExpression[callee.property.name='addEventListener'][arguments.0.value=/^key/]",
          message: "Listen for keys through usePageKeys or a layer's own keys (lib/keys, lib/kit), which stand down behind a dialog.",
        },
      ],
    },
  },
  {
    files: ["src/lib/**/*.{ts,tsx}"],
    rules: { "no-restricted-imports": ["error", { patterns: [anyFeature, theShell] }] },
  },
  {
    files: ["src/app/**/*.{ts,tsx}", "src/test/**/*.{ts,tsx}", "src/*.{ts,tsx}"],
    rules: { "no-restricted-imports": ["error", { patterns: [featuresFromOutside] }] },
  },
);
